import { describe, expect, it } from 'vitest';
import { kStallAfterMs, kTickMs, TransferEstimate } from './transfer_estimate';

// Feeds the estimate one sample and one tick per second at the given rates
// (bytes per second), starting at `from` bytes, and returns the time.
function feed(estimate: TransferEstimate, rates: number[], start = 0, from = 0): { now: number; bytes: number } {
  let now = start;
  let bytes = from;
  estimate.sample(now, bytes);
  for (const rate of rates) {
    now += kTickMs;
    bytes += rate;
    estimate.sample(now, bytes);
    estimate.tick(now);
  }
  return { now, bytes };
}

describe('TransferEstimate', () => {
  it('offers the time left only after 3 s of steady data', () => {
    const cases = [
      { name: 'two seconds', rates: [1000, 1000], total: 10_000, left: undefined },
      { name: 'three steady seconds', rates: [1000, 1000, 1000], total: 10_000, left: 7 },
      { name: 'no length', rates: [1000, 1000, 1000, 1000], total: null, left: undefined },
      { name: 'done', rates: [1000, 1000, 1000], total: 3000, left: 0 },
      // One slow second among steady ones pulls the smoothed rate but is believed.
      { name: 'a dip within the band', rates: [1000, 1000, 1000, 600], total: 10_000, left: 6400 / 880 },
      { name: 'a burst', rates: [1000, 1000, 1000, 5000], total: 100_000, left: undefined },
      { name: 'a second with nothing', rates: [1000, 1000, 1000, 0], total: 10_000, left: undefined },
      { name: 'steady again after a burst', rates: [1000, 5000, 2000, 2000, 2000, 2000], total: 100_000, left: 86_000 / 2048.02 },
    ];
    for (const c of cases) {
      const estimate = new TransferEstimate();
      const { now } = feed(estimate, c.rates);
      const view = estimate.view(now, c.total);
      expect(view.stalled, `case: ${c.name}`).toBe(false);
      if (c.left === undefined) expect(view.secondsLeft, `case: ${c.name}`).toBeUndefined();
      else expect(view.secondsLeft, `case: ${c.name}`).toBeCloseTo(c.left, 1);
    }
  });

  it('says when no byte has come for 5 s, and forgets that once bytes come', () => {
    const estimate = new TransferEstimate();
    const { now, bytes } = feed(estimate, [1000, 1000, 1000]);
    expect(estimate.view(now + kStallAfterMs - 1, 10_000).stalled).toBe(false);
    const stalled = estimate.view(now + kStallAfterMs, 10_000);
    expect(stalled).toEqual({ stalled: true });
    estimate.sample(now + kStallAfterMs + 100, bytes + 1);
    expect(estimate.view(now + kStallAfterMs + 100, 10_000).stalled).toBe(false);
  });

  it('starts a new run on a restart from fewer bytes, and after stop', () => {
    const cases = [
      {
        name: 'bytes went back',
        restart: (e: TransferEstimate, now: number) => e.sample(now, 0),
      },
      {
        name: 'stopped for a retry, resumed where it was',
        restart: (e: TransferEstimate, now: number) => {
          e.stop();
          e.sample(now, 5000);
        },
      },
    ];
    for (const c of cases) {
      const estimate = new TransferEstimate();
      const { now } = feed(estimate, [1000, 1000, 1000, 1000, 1000]);
      expect(estimate.view(now, 20_000).secondsLeft, `case: ${c.name}`).toBeDefined();
      c.restart(estimate, now);
      const { now: later } = feed(estimate, [1000, 1000], now, c.name === 'bytes went back' ? 0 : 5000);
      expect(estimate.view(later, 20_000).secondsLeft, `case: ${c.name}`).toBeUndefined();
    }
    expect(new TransferEstimate().view(0, 10)).toEqual({ stalled: false });
  });
});
