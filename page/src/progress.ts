// The percentage as shown and as the bar's width: two decimals, then "%".
export function formatPercent(progress: number): string {
  return `${progress.toFixed(2)}%`;
}

// The native side always sends a JSON number; anything else is dropped so the
// panel keeps its last value instead of failing to render.
export function progressFromPayload(payload: unknown): number | undefined {
  return typeof payload === 'number' && Number.isFinite(payload) ? payload : undefined;
}
