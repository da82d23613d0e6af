import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Carousel, currentDot, kSettleMs, kStepMs, type CarouselState } from './carousel';

function recorder() {
  const seen: CarouselState[] = [];
  const carousel = new Carousel((state) => seen.push(state));
  return { carousel, seen };
}

describe('Carousel', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('does not move before the first 3000 ms', () => {
    const { carousel, seen } = recorder();
    carousel.run(3);
    vi.advanceTimersByTime(kStepMs - 1);
    expect(seen).toEqual([]);
    expect(carousel.state).toEqual({ index: 0, animate: true });
    vi.advanceTimersByTime(1);
    expect(carousel.state).toEqual({ index: 1, animate: true });
    carousel.stop();
  });

  it('runs 0, 1, 2, the copy, then back to 0 without animation after 500 ms', () => {
    const { carousel, seen } = recorder();
    carousel.run(3);
    vi.advanceTimersByTime(3 * kStepMs);
    expect(seen).toEqual([
      { index: 1, animate: true },
      { index: 2, animate: true },
      { index: 3, animate: true },
    ]);
    expect(currentDot(carousel.state, 3)).toBeUndefined();
    vi.advanceTimersByTime(kSettleMs - 1);
    expect(carousel.state.index).toBe(3);
    vi.advanceTimersByTime(1);
    expect(carousel.state).toEqual({ index: 0, animate: false });
    expect(currentDot(carousel.state, 3)).toBe(0);
    // The next cycle starts on the usual beat and animates again.
    vi.advanceTimersByTime(kStepMs - kSettleMs);
    expect(carousel.state).toEqual({ index: 1, animate: true });
    carousel.stop();
  });

  it('shows every slide for one step per cycle, whatever the number of slides', () => {
    const cases = [
      { name: 'one slide', count: 1, indices: [1, 0, 1, 0] },
      { name: 'two slides', count: 2, indices: [1, 2, 0, 1, 2, 0] },
      { name: 'five slides', count: 5, indices: [1, 2, 3, 4, 5, 0, 1] },
    ];
    for (const c of cases) {
      const { carousel, seen } = recorder();
      carousel.run(c.count);
      while (seen.length < c.indices.length) vi.advanceTimersByTime(kSettleMs);
      expect(seen.map((s) => s.index), `case: ${c.name}`).toEqual(c.indices);
      expect(
        seen.filter((s) => !s.animate).every((s) => s.index === 0),
        `case: ${c.name}`,
      ).toBe(true);
      carousel.stop();
    }
  });

  it('marks the dot of the slide in view and none for the copy', () => {
    const { carousel } = recorder();
    carousel.run(3);
    const dots: (number | undefined)[] = [currentDot(carousel.state, 3)];
    for (let step = 0; step < 3; step++) {
      vi.advanceTimersByTime(kStepMs);
      dots.push(currentDot(carousel.state, 3));
    }
    expect(dots).toEqual([0, 1, 2, undefined]);
    carousel.stop();
  });

  it('stops for good, including a pending jump back', () => {
    const { carousel, seen } = recorder();
    carousel.run(3);
    vi.advanceTimersByTime(3 * kStepMs + 100);
    const before = seen.length;
    carousel.stop();
    vi.advanceTimersByTime(10 * kStepMs);
    expect(seen.length).toBe(before);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('restarts its timer when the number of slides changes', () => {
    const { carousel, seen } = recorder();
    carousel.run(1);
    vi.advanceTimersByTime(2000);
    carousel.run(3);
    vi.advanceTimersByTime(kStepMs - 1);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(carousel.state).toEqual({ index: 1, animate: true });
    expect(vi.getTimerCount()).toBe(1);
    carousel.stop();
  });

  it('leaves the copy at once when a restart cancels its jump back', () => {
    const { carousel } = recorder();
    carousel.run(1);
    vi.advanceTimersByTime(kStepMs);
    expect(carousel.state.index).toBe(1);
    carousel.run(1);
    expect(carousel.state).toEqual({ index: 0, animate: false });
    carousel.stop();
  });

  it('holds the slide in view, or the first slide when the copy is in view', () => {
    const cases = [
      { name: 'second slide', steps: 1, index: 1, changes: 1 },
      { name: 'the copy', steps: 3, index: 0, changes: 4 },
    ];
    for (const c of cases) {
      const { carousel, seen } = recorder();
      carousel.run(3);
      vi.advanceTimersByTime(c.steps * kStepMs);
      carousel.hold(3);
      expect(carousel.state, `case: ${c.name}`).toEqual({ index: c.index, animate: c.index === 0 ? false : true });
      expect(seen, `case: ${c.name}`).toHaveLength(c.changes);
      expect(vi.getTimerCount(), `case: ${c.name}`).toBe(0);
    }
  });
});
