// Time left for the download, from the bytes the status reports. Rates are
// taken once a tick and smoothed; the estimate is offered only after enough
// data and only while the recent rates agree with the smoothed one.

export const kTickMs = 1000;
export const kEstimateAfterMs = 3000;
export const kStallAfterMs = 5000;

// Weight of the newest tick's rate in the smoothed rate.
const kSmoothing = 0.3;
// The ticks that must agree with the smoothed rate, and how far they may stray.
const kStableTicks = 3;
const kStableFactor = 2;

export interface TransferView {
  readonly secondsLeft?: number;
  // The smoothed rate in bytes per second, with secondsLeft.
  readonly rate?: number;
  // No byte has come for kStallAfterMs.
  readonly stalled: boolean;
}

interface Run {
  readonly since: number;
  bytes: number;
  lastGrowth: number;
  tickAt: number;
  tickBytes: number;
  rate?: number;
  recent: number[];
}

export class TransferEstimate {
  #run: Run | undefined;

  // Each status of the downloading phase. A first sample, or bytes going back
  // (a restart from byte 0), starts a new run with no history.
  sample(now: number, bytes: number): void {
    const run = this.#run;
    if (!run || bytes < run.bytes) {
      this.#run = { since: now, bytes, lastGrowth: now, tickAt: now, tickBytes: bytes, recent: [] };
      return;
    }
    if (bytes > run.bytes) {
      run.bytes = bytes;
      run.lastGrowth = now;
    }
  }

  // The download paused or ended; the next sample starts afresh.
  stop(): void {
    this.#run = undefined;
  }

  tick(now: number): void {
    const run = this.#run;
    if (!run || now <= run.tickAt) return;
    const rate = ((run.bytes - run.tickBytes) * 1000) / (now - run.tickAt);
    run.tickAt = now;
    run.tickBytes = run.bytes;
    run.rate = run.rate === undefined ? rate : kSmoothing * rate + (1 - kSmoothing) * run.rate;
    run.recent = [...run.recent.slice(1 - kStableTicks), rate];
  }

  view(now: number, total: number | null): TransferView {
    const run = this.#run;
    if (!run) return { stalled: false };
    const stalled = now - run.lastGrowth >= kStallAfterMs;
    const rate = run.rate;
    if (stalled || total === null || rate === undefined || rate <= 0 || now - run.since < kEstimateAfterMs) {
      return { stalled };
    }
    const stable =
      run.recent.length === kStableTicks &&
      run.recent.every((r) => r * kStableFactor >= rate && r <= rate * kStableFactor);
    if (!stable) return { stalled };
    return { stalled, secondsLeft: Math.max(0, total - run.bytes) / rate, rate };
  }
}
