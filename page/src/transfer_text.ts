import type { InstallStatus } from './install_status';
import type { TransferView } from './transfer_estimate';

// Sizes and times as the progress panel writes them: decimal units, as the
// Finder counts them, with one decimal below 100 and none above.

const kUnits = [
  { name: 'KB', size: 1e3 },
  { name: 'MB', size: 1e6 },
  { name: 'GB', size: 1e9 },
  { name: 'TB', size: 1e12 },
];

export function formatBytes(bytes: number): string {
  if (bytes < 1e3) return `${Math.round(bytes)} bytes`;
  let unit = kUnits[0]!;
  for (const candidate of kUnits) if (bytes >= candidate.size * 0.9995) unit = candidate;
  const value = bytes / unit.size;
  const text = value >= 99.95 ? Math.round(value).toString() : value.toFixed(1);
  return `${text} ${unit.name}`;
}

export function formatTimeLeft(seconds: number): string {
  if (seconds < 10) return 'a few seconds left';
  if (seconds < 55) return `about ${Math.ceil(seconds / 5) * 5} s left`;
  if (seconds < 90 * 60) return `about ${Math.max(1, Math.round(seconds / 60))} min left`;
  return `about ${Math.round(seconds / 3600)} h left`;
}

export const kStillDownloading = 'Still downloading…';

// The line under the bar: how much of how much, then what is known about the rest.
export function transferLine(bytes: number, total: number | null, after: string | undefined): string {
  const size = total === null ? formatBytes(bytes) : `${formatBytes(bytes)} of ${formatBytes(total)}`;
  return after === undefined ? size : `${size} · ${after}`;
}

// Undefined when there is nothing to say yet.
export function transferDetails(status: InstallStatus, view: TransferView): string | undefined {
  const { bytes, total } = status;
  if (status.phase === 'retrying') return bytes > 0 ? transferLine(bytes, total, undefined) : undefined;
  if (status.phase !== 'downloading') return undefined;
  if (bytes === 0) return view.stalled ? kStillDownloading : undefined;
  if (view.stalled) return transferLine(bytes, total, kStillDownloading);
  return transferLine(bytes, total, view.secondsLeft === undefined ? undefined : formatTimeLeft(view.secondsLeft));
}
