import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { kInitialStatus, statusFromPayload } from './install_status';

// The statuses the native side writes, one per case; its status test checks
// that to_json writes each of them exactly, so a member renamed on either side
// fails one of the two. Read at run time: the page's build never sees it.
const kNativeStatuses: readonly { name: string; status: unknown }[] = JSON.parse(
  readFileSync(new URL('../../native/tests/fixtures/install_statuses.json', import.meta.url), 'utf8'),
);

describe('statusFromPayload', () => {
  const retry = { attempt: 3, max_attempts: 5, seconds_left: 2, resume_from: 1000, kind: 'server' };
  const space = { kind: 'space', needed_bytes: 480, free_bytes: 120 };

  it('takes every status the native side writes as sent', () => {
    expect(kNativeStatuses.length).toBeGreaterThan(0);
    for (const c of kNativeStatuses) expect(statusFromPayload(c.status), `case: ${c.name}`).toEqual(c.status);
  });

  it("starts where the native side's status starts", () => {
    expect(kNativeStatuses.find((c) => c.name === 'before the flow')?.status).toEqual(kInitialStatus);
  });

  it('keeps only the member that belongs to its phase', () => {
    const payload = { phase: 'downloading', percent: 1, bytes: 1, total: 1, retry, failure: space };
    expect(statusFromPayload(payload)).toEqual({ ...payload, retry: null, failure: null });
  });

  it('reads a retry without a reason, or with an unknown one, as the plain retry', () => {
    for (const reason of [undefined, 'dns', 7]) {
      const status = statusFromPayload({ phase: 'retrying', retry: { ...retry, reason } });
      expect(status?.retry?.reason, `case: ${String(reason)}`).toBe('other');
    }
  });

  it('gives malformed members safe values instead of dropping the status', () => {
    const cases = [
      {
        name: 'numbers missing or wrong',
        payload: { phase: 'downloading', percent: '50', bytes: -3, total: Number.NaN },
        status: { ...kInitialStatus, phase: 'downloading' },
      },
      {
        name: 'percent past 100',
        payload: { phase: 'verifying', percent: 180 },
        status: { ...kInitialStatus, phase: 'verifying', percent: 100 },
      },
      {
        name: 'failed without a failure',
        payload: { phase: 'failed' },
        status: { ...kInitialStatus, phase: 'failed', failure: { kind: 'other', needed_bytes: null, free_bytes: null, repeated: false } },
      },
      {
        name: 'unknown kind, sizes not numbers',
        payload: { phase: 'failed', failure: { kind: 'disk_full', needed_bytes: '480', free_bytes: null } },
        status: { ...kInitialStatus, phase: 'failed', failure: { kind: 'other', needed_bytes: null, free_bytes: null, repeated: false } },
      },
      {
        name: 'retrying with an incomplete countdown',
        payload: { phase: 'retrying', retry: { attempt: 2 } },
        status: { ...kInitialStatus, phase: 'retrying', retry: null },
      },
    ];
    for (const c of cases) expect(statusFromPayload(c.payload), `case: ${c.name}`).toEqual(c.status);
  });

  it('drops what is not a status', () => {
    const cases = [
      { name: 'number', payload: 42 },
      { name: 'null', payload: null },
      { name: 'array', payload: ['downloading'] },
      { name: 'unknown phase', payload: { phase: 'done' } },
      { name: 'no phase', payload: { percent: 10 } },
    ];
    for (const c of cases) expect(statusFromPayload(c.payload), `case: ${c.name}`).toBeUndefined();
  });
});
