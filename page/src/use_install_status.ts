import { useEffect, useState } from 'preact/hooks';
import type { Bridge } from './bridge';
import { kInitialStatus, statusFromPayload, type InstallStatus } from './install_status';
import { progressFromPayload } from './progress';
import { kDownloadProgress, kGetInstallStatus, kInstallStatus } from './protocol';

export interface InstallProgress {
  readonly status: InstallStatus;
  // The newest percentage from either the status or a download_progress event.
  readonly progress: number;
}

// Follows the install as the native side reports it: the status is pulled once,
// so a page that starts late still shows where the install is, and is then kept
// current by its events.
export function useInstallStatus(bridge: Bridge): InstallProgress {
  const [state, setState] = useState<InstallProgress>({ status: kInitialStatus, progress: 0 });

  useEffect(() => {
    let live = true;
    let heard = false;
    const unlistens: (() => void)[] = [];
    const subscribe = (event: string, handler: (payload: unknown) => void) =>
      bridge.listen(event, handler).then(
        (stop) => {
          if (live) unlistens.push(stop);
          else stop();
        },
        (error: unknown) => console.error(`Failed to listen to ${event}:`, error),
      );
    const apply = (status: InstallStatus) => setState({ status, progress: status.percent });

    void subscribe(kDownloadProgress, (payload) => {
      const value = progressFromPayload(payload);
      if (live && value !== undefined) setState((s) => ({ ...s, progress: value }));
    });
    void subscribe(kInstallStatus, (payload) => {
      const status = statusFromPayload(payload);
      if (!live || !status) return;
      heard = true;
      apply(status);
    });
    // An event that came first is newer than the answer.
    bridge.invoke(kGetInstallStatus).then(
      (answer) => {
        const status = statusFromPayload(answer);
        if (live && !heard && status) apply(status);
      },
      (error: unknown) => console.error('Failed to fetch install status:', error),
    );
    return () => {
      live = false;
      for (const stop of unlistens) stop();
    };
  }, [bridge]);

  return state;
}
