import { describe, expect, it } from 'vitest';
import { textsFor } from './i18n/texts';
import { kInitialStatus } from './install_status';
import { formatBytes, formatTimeLeft, transferDetails } from './transfer_text';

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

describe('transferDetails', () => {
  const downloading = (bytes: number, total: number | null) => ({
    ...kInitialStatus,
    phase: 'downloading' as const,
    bytes,
    total,
  });

  it('says what is known: the time left, the rate beside it on a very slow line, or the wait for the server', () => {
    const cases = [
      { name: 'nothing yet', bytes: 0, view: { stalled: false }, text: undefined },
      { name: 'no byte for 5 s', bytes: 0, view: { stalled: true }, text: "Waiting for Vantel's server…" },
      {
        name: 'silent part-way',
        bytes: 12_400_000,
        view: { stalled: true },
        text: "12.4 MB of 480 MB · Waiting for Vantel's server…",
      },
      {
        name: 'usual line',
        bytes: 12_400_000,
        view: { stalled: false, secondsLeft: 150, rate: 3_100_000 },
        text: '12.4 MB of 480 MB · about 3 min left',
      },
      {
        name: 'very slow line',
        bytes: 12_400_000,
        view: { stalled: false, secondsLeft: 71 * 3600, rate: 1_830 },
        text: '12.4 MB of 480 MB · about 71 h left · 1.8 KB/s',
      },
    ];
    for (const c of cases) {
      expect(transferDetails(downloading(c.bytes, 480_000_000), c.view), `case: ${c.name}`).toBe(c.text);
    }
  });

  it('writes the numbers for the region while the words follow the language', () => {
    const view = { stalled: false, secondsLeft: 71 * 3600, rate: 1_830 };
    const cases = [
      { locale: 'es-ES', text: '12,4 MB de 480 MB · quedan unas 71 h · 1,8 KB/s' },
      { locale: 'es-MX', text: '12.4 MB de 480 MB · quedan unas 71 h · 1.8 KB/s' },
    ];
    for (const c of cases) {
      const texts = textsFor('es', c.locale);
      expect(transferDetails(downloading(12_400_000, 480_000_000), view, texts), `case: ${c.locale}`).toBe(c.text);
      expect(texts.text('phase.verifying'), `case: ${c.locale}`).toBe('Verificando Vantel…');
    }
  });
});
