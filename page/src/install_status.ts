import { kEnglish, type Texts } from './i18n/texts';

// The native side's one install status, as pulled with get_install_status and
// pushed with install_status.

// A payload with any other phase is not a status.
const kPhases = [
  'checking',
  'downloading',
  'retrying',
  'verifying',
  'installing',
  'waiting_for_password',
  'opening',
  'failed',
  'app_running',
] as const;

export type Phase = (typeof kPhases)[number];

// Any other kind reads as "other".
export const kFailureKinds = [
  'network',
  'server',
  'unavailable',
  'space',
  'signature',
  'publisher',
  'permission',
  'prompt_cancelled',
  'damaged',
  'launch_failed',
  'secure_connection',
  'proxy',
  'proxy_sign_in',
  'other',
  'read_only',
] as const;

export type FailureKind = (typeof kFailureKinds)[number];

// Whose fault the failed attempt was: the user's connection or the server.
export type RetryCause = 'network' | 'server';

// What the failed attempt met: a host name that did not resolve, a connection
// broken off part-way, or anything else.
export type RetryReason = 'name_lookup' | 'break' | 'other';

export interface Retry {
  readonly attempt: number;
  readonly max_attempts: number;
  readonly seconds_left: number;
  readonly resume_from: number;
  readonly kind: RetryCause;
  readonly reason: RetryReason;
}

export interface Failure {
  readonly kind: FailureKind;
  readonly needed_bytes: number | null;
  readonly free_bytes: number | null;
  // The step the user asked for again ("Open Vantel") failed again.
  readonly repeated: boolean;
}

export interface InstallStatus {
  readonly phase: Phase;
  readonly percent: number;
  readonly bytes: number;
  readonly total: number | null;
  readonly retry: Retry | null;
  readonly failure: Failure | null;
}

export const kInitialStatus: InstallStatus = {
  phase: 'checking',
  percent: 0,
  bytes: 0,
  total: null,
  retry: null,
  failure: null,
};

type Fields = Record<string, unknown>;

function fields(value: unknown): Fields | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : undefined;
}

function count(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : undefined;
}

function countOrNull(value: unknown): number | null {
  return count(value) ?? null;
}

function retryOf(value: unknown): Retry | null {
  const f = fields(value);
  if (!f) return null;
  const attempt = count(f['attempt']);
  const maxAttempts = count(f['max_attempts']);
  const secondsLeft = count(f['seconds_left']);
  if (attempt === undefined || maxAttempts === undefined || secondsLeft === undefined) return null;
  return {
    attempt,
    max_attempts: maxAttempts,
    seconds_left: secondsLeft,
    resume_from: count(f['resume_from']) ?? 0,
    // Only a server fault is named; anything else reads as the connection, as before.
    kind: f['kind'] === 'server' ? 'server' : 'network',
    reason: f['reason'] === 'name_lookup' || f['reason'] === 'break' ? f['reason'] : 'other',
  };
}

function failureOf(value: unknown): Failure {
  const f = fields(value) ?? {};
  const kind = kFailureKinds.find((k) => k === f['kind']) ?? 'other';
  return {
    kind,
    needed_bytes: countOrNull(f['needed_bytes']),
    free_bytes: countOrNull(f['free_bytes']),
    repeated: f['repeated'] === true,
  };
}

// Undefined for anything that is not a status, so the page keeps the last one.
// Within a status, members that are missing or malformed take safe values:
// a failed phase always has a failure, and an unknown kind reads as "other".
export function statusFromPayload(payload: unknown): InstallStatus | undefined {
  const f = fields(payload);
  const phase = kPhases.find((p) => p === f?.['phase']);
  if (!f || !phase) return undefined;
  return {
    phase,
    percent: Math.min(count(f['percent']) ?? 0, 100),
    bytes: count(f['bytes']) ?? 0,
    total: countOrNull(f['total']),
    retry: phase === 'retrying' ? retryOf(f['retry']) : null,
    failure: phase === 'failed' ? failureOf(f['failure']) : null,
  };
}

// The label above the bar. The download keeps the installer's usual label.
export function phaseLabel(status: InstallStatus, texts: Texts = kEnglish): string {
  switch (status.phase) {
    case 'checking':
    case 'downloading':
    case 'failed':
      return texts.text('phase.downloading');
    case 'retrying': {
      const retry = status.retry;
      if (!retry) return texts.text('phase.retrying');
      // No connection ever existed: the address is what failed.
      if (retry.reason === 'name_lookup') return texts.text('phase.address_not_found_in', { seconds: retry.seconds_left });
      if (retry.reason === 'break') return texts.text('phase.reconnecting_in', { seconds: retry.seconds_left });
      // The server's sentence is longer: the attempt count would not fit on the row; the announcement keeps it.
      if (retry.kind === 'server') return texts.text('phase.retrying_server_in', { seconds: retry.seconds_left });
      return texts.text('phase.retrying_in', {
        seconds: retry.seconds_left,
        attempt: retry.attempt,
        max: retry.max_attempts,
      });
    }
    case 'verifying':
      return texts.text('phase.verifying');
    case 'installing':
      return texts.text('phase.installing');
    case 'waiting_for_password':
      return texts.text('phase.waiting_for_password');
    case 'opening':
      return texts.text('phase.opening');
    case 'app_running':
      return texts.text('running.headline');
  }
}

// After the download the bar stays full and the percentage is not shown.
export function downloadDone(phase: Phase): boolean {
  return (
    phase === 'verifying' ||
    phase === 'installing' ||
    phase === 'waiting_for_password' ||
    phase === 'opening' ||
    phase === 'app_running'
  );
}

// Work goes on with no share to show: the bar says so without a number.
export function workWithoutShare(phase: Phase): boolean {
  return phase === 'verifying' || phase === 'installing';
}

// What the live region announces when the phase changes.
export function phaseAnnouncement(status: InstallStatus, texts: Texts = kEnglish): string {
  switch (status.phase) {
    case 'checking':
    case 'failed':
    case 'app_running':
      // These views announce themselves.
      return '';
    case 'downloading':
      return texts.text('announce.downloading');
    case 'retrying': {
      const retry = status.retry;
      if (!retry) return texts.text('announce.retrying');
      if (retry.reason === 'name_lookup') return texts.text('announce.address_not_found');
      if (retry.reason === 'break') return texts.text('announce.reconnecting');
      const key = retry.kind === 'server' ? 'announce.retrying_server_attempt' : 'announce.retrying_attempt';
      return texts.text(key, { attempt: retry.attempt, max: retry.max_attempts });
    }
    default:
      return phaseLabel(status, texts);
  }
}
