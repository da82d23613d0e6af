import { useEffect, useRef, useState } from 'preact/hooks';
import type { InstallStatus } from './install_status';
import { kTickMs, TransferEstimate, type TransferView } from './transfer_estimate';

const kNothingKnown: TransferView = { stalled: false };

// The time left and the stall notice for the download in progress, renewed
// once a tick while the phase is downloading.
export function useTransferView(status: InstallStatus): TransferView {
  const estimate = useRef<TransferEstimate | null>(null);
  estimate.current ??= new TransferEstimate();
  const total = useRef(status.total);
  total.current = status.total;
  const [view, setView] = useState<TransferView>(kNothingKnown);
  const downloading = status.phase === 'downloading';

  useEffect(() => {
    if (downloading) estimate.current!.sample(performance.now(), status.bytes);
  }, [downloading, status.bytes]);

  useEffect(() => {
    if (!downloading) return;
    const e = estimate.current!;
    const timer = setInterval(() => {
      const now = performance.now();
      e.tick(now);
      setView(e.view(now, total.current));
    }, kTickMs);
    return () => {
      clearInterval(timer);
      e.stop();
      setView(kNothingKnown);
    };
  }, [downloading]);

  return downloading ? view : kNothingKnown;
}
