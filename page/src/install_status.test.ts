import { describe, expect, it } from 'vitest';
import { kInitialStatus, statusFromPayload } from './install_status';

describe('statusFromPayload', () => {
  const retry = { attempt: 3, max_attempts: 5, seconds_left: 2, resume_from: 1000, kind: 'server' };
  const space = { kind: 'space', needed_bytes: 480, free_bytes: 120 };

  it('takes a status as sent and keeps only the member that belongs to its phase', () => {
    const cases = [
      { name: 'initial', payload: kInitialStatus, status: kInitialStatus },
      {
        name: 'downloading',
        payload: { phase: 'downloading', percent: 12.5, bytes: 500, total: 4000, retry: null, failure: null },
        status: { phase: 'downloading', percent: 12.5, bytes: 500, total: 4000, retry: null, failure: null },
      },
      {
        name: 'retrying',
        payload: { phase: 'retrying', percent: 25, bytes: 1000, total: null, retry, failure: null },
        status: { phase: 'retrying', percent: 25, bytes: 1000, total: null, retry, failure: null },
      },
      {
        name: 'failed',
        payload: { phase: 'failed', percent: 25, bytes: 1000, total: 4000, retry: null, failure: space },
        status: { phase: 'failed', percent: 25, bytes: 1000, total: 4000, retry: null, failure: space },
      },
      {
        name: 'retry outside retrying',
        payload: { phase: 'downloading', percent: 1, bytes: 1, total: 1, retry, failure: space },
        status: { phase: 'downloading', percent: 1, bytes: 1, total: 1, retry: null, failure: null },
      },
    ];
    for (const c of cases) expect(statusFromPayload(c.payload), `case: ${c.name}`).toEqual(c.status);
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
        status: { ...kInitialStatus, phase: 'failed', failure: { kind: 'other', needed_bytes: null, free_bytes: null } },
      },
      {
        name: 'unknown kind, sizes not numbers',
        payload: { phase: 'failed', failure: { kind: 'disk_full', needed_bytes: '480', free_bytes: null } },
        status: { ...kInitialStatus, phase: 'failed', failure: { kind: 'other', needed_bytes: null, free_bytes: null } },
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
