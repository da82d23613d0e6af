import { useTexts } from './i18n/use_texts';
import { downloadDone, phaseLabel, workWithoutShare, type InstallStatus } from './install_status';
import { formatPercent } from './progress';
import type { TransferView } from './transfer_estimate';
import { transferDetails } from './transfer_text';

export function ProgressPanel({
  status,
  progress,
  transfer,
}: {
  status: InstallStatus;
  progress: number;
  transfer: TransferView;
}) {
  const texts = useTexts();
  const done = downloadDone(status.phase);
  // Verifying and copying have no share to show: the bar tells of work going on instead.
  const busy = workWithoutShare(status.phase);
  // The countdown needs the whole row; the bar and the line below still show how far it got.
  const showPercent = !done && status.phase !== 'retrying';
  const value = done ? 100 : progress;
  // The bar's width; the text is written the language's way.
  const width = formatPercent(value);
  const percent = texts.percent(value);
  // Only the download phases have details, so none show after it.
  const details = transferDetails(status, transfer, texts);
  return (
    <div class="progress">
      <div class="progress__row">
        <span class="progress__label" id="progress-label">
          {phaseLabel(status, texts)}
        </span>
        {/* The bar's value text says the same to assistive technology. */}
        {showPercent && (
          <span class="progress__percent" aria-hidden="true">
            {percent}
          </span>
        )}
      </div>
      {busy ? (
        // No value: an indeterminate bar, read as such by assistive technology.
        <div class="progress__bar progress__bar--busy" role="progressbar" aria-labelledby="progress-label">
          <div class="progress__sweep" />
        </div>
      ) : (
        <div
          class="progress__bar"
          role="progressbar"
          aria-labelledby="progress-label"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Number(value.toFixed(2))}
          aria-valuetext={done ? texts.text('progress.complete') : details ? `${percent}, ${details}` : percent}
        >
          <div class="progress__fill" style={{ width }} />
        </div>
      )}
      <p class="progress__details" aria-hidden="true">
        {details}
      </p>
    </div>
  );
}
