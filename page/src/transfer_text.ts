import type { MessageId } from './i18n/tables';
import { kEnglish, type Texts } from './i18n/texts';
import type { InstallStatus } from './install_status';
import type { TransferView } from './transfer_estimate';

// Sizes and times as the progress panel writes them: decimal units, as the
// Finder counts them, with one decimal below 100 and none above.

const kUnits: readonly { message: MessageId; size: number }[] = [
  { message: 'size.KB', size: 1e3 },
  { message: 'size.MB', size: 1e6 },
  { message: 'size.GB', size: 1e9 },
  { message: 'size.TB', size: 1e12 },
];

export function formatBytes(bytes: number, texts: Texts = kEnglish): string {
  if (bytes < 1e3) return texts.text('size.bytes', { count: Math.round(bytes) });
  let unit = kUnits[0]!;
  for (const candidate of kUnits) if (bytes >= candidate.size * 0.9995) unit = candidate;
  const value = bytes / unit.size;
  const text = value >= 99.95 ? texts.decimal(Math.round(value), 0) : texts.decimal(value, 1);
  return texts.text(unit.message, { value: text });
}

export function formatTimeLeft(seconds: number, texts: Texts = kEnglish): string {
  if (seconds < 10) return texts.text('time.seconds_few');
  if (seconds < 55) return texts.text('time.seconds', { count: Math.ceil(seconds / 5) * 5 });
  if (seconds < 90 * 60) return texts.text('time.minutes', { count: Math.max(1, Math.round(seconds / 60)) });
  return texts.text('time.hours', { count: Math.round(seconds / 3600) });
}

// From this much time left the line is very slow: the rate is shown beside
// the time, so that a user can tell a slow line from a stuck one.
export const kShowRateFromSeconds = 60 * 60;

// The line under the bar: how much of how much, then what is known about the rest.
export function transferLine(bytes: number, total: number | null, after: string | undefined, texts: Texts = kEnglish): string {
  const done = formatBytes(bytes, texts);
  const size = total === null ? done : texts.text('transfer.of', { done, total: formatBytes(total, texts) });
  return after === undefined ? size : texts.text('transfer.join', { size, after });
}

// Undefined when there is nothing to say yet.
export function transferDetails(status: InstallStatus, view: TransferView, texts: Texts = kEnglish): string | undefined {
  const { bytes, total } = status;
  if (status.phase === 'retrying') return bytes > 0 ? transferLine(bytes, total, undefined, texts) : undefined;
  if (status.phase !== 'downloading') return undefined;
  const stalled = texts.text('transfer.stalled');
  if (bytes === 0) return view.stalled ? stalled : undefined;
  if (view.stalled) return transferLine(bytes, total, stalled, texts);
  if (view.secondsLeft === undefined) return transferLine(bytes, total, undefined, texts);
  let left = formatTimeLeft(view.secondsLeft, texts);
  if (view.secondsLeft >= kShowRateFromSeconds && view.rate !== undefined) {
    const rate = texts.text('transfer.rate', { size: formatBytes(view.rate, texts) });
    left = texts.text('transfer.join', { size: left, after: rate });
  }
  return transferLine(bytes, total, left, texts);
}
