import { describe, expect, it } from 'vitest';
import { formatPercent, progressFromPayload } from './progress';

describe('formatPercent', () => {
  it('shows two decimals followed by %', () => {
    const cases = [
      { name: 'nothing yet', value: 0, text: '0.00%' },
      { name: 'rounds up', value: 37.256, text: '37.26%' },
      { name: 'done', value: 100, text: '100.00%' },
    ];
    for (const c of cases) expect(formatPercent(c.value), `case: ${c.name}`).toBe(c.text);
  });
});

describe('progressFromPayload', () => {
  it('takes numbers and drops what would break the display', () => {
    const cases = [
      { name: 'number', payload: 37.256, value: 37.256 },
      { name: 'zero', payload: 0, value: 0 },
      { name: 'text', payload: '42', value: undefined },
      { name: 'null', payload: null, value: undefined },
      { name: 'object', payload: { progress: 3 }, value: undefined },
      { name: 'not a number', payload: Number.NaN, value: undefined },
      { name: 'infinite', payload: Number.POSITIVE_INFINITY, value: undefined },
    ];
    for (const c of cases) expect(progressFromPayload(c.payload), `case: ${c.name}`).toBe(c.value);
  });
});
