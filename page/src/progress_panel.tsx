import { formatPercent } from './progress';

export function ProgressPanel({ progress }: { progress: number }) {
  const percent = formatPercent(progress);
  return (
    <div class="progress">
      <div class="progress__row">
        <span class="progress__label">Installing Vantel.Al ...</span>
        <span class="progress__percent">{percent}</span>
      </div>
      <div class="progress__bar">
        <div class="progress__fill" style={{ width: percent }} />
      </div>
    </div>
  );
}
