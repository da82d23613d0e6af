import { describe, expect, it } from 'vitest';
import { formatBytes, formatTimeLeft } from './transfer_text';

describe('formatBytes', () => {
  it('writes decimal units with one decimal below 100 and none above', () => {
    const cases = [
      { bytes: 0, text: '0 bytes' },
      { bytes: 999, text: '999 bytes' },
      { bytes: 1000, text: '1.0 KB' },
      { bytes: 512_300, text: '512 KB' },
      { bytes: 999_600, text: '1.0 MB' },
      { bytes: 12_400_000, text: '12.4 MB' },
      { bytes: 48_000_000, text: '48.0 MB' },
      { bytes: 99_960_000, text: '100 MB' },
      { bytes: 480_000_000, text: '480 MB' },
      { bytes: 1_234_000_000, text: '1.2 GB' },
      { bytes: 2.5e12, text: '2.5 TB' },
    ];
    for (const c of cases) expect(formatBytes(c.bytes), `case: ${c.bytes}`).toBe(c.text);
  });
});

describe('formatTimeLeft', () => {
  it('rounds to what a person would say', () => {
    const cases = [
      { seconds: 0, text: 'a few seconds left' },
      { seconds: 9.9, text: 'a few seconds left' },
      { seconds: 10, text: 'about 10 s left' },
      { seconds: 41, text: 'about 45 s left' },
      { seconds: 55, text: 'about 1 min left' },
      { seconds: 89, text: 'about 1 min left' },
      { seconds: 150, text: 'about 3 min left' },
      { seconds: 89 * 60, text: 'about 89 min left' },
      { seconds: 3 * 3600, text: 'about 3 h left' },
    ];
    for (const c of cases) expect(formatTimeLeft(c.seconds), `case: ${c.seconds}`).toBe(c.text);
  });
});
