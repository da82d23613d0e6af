import { useEffect, useState } from 'preact/hooks';
import type { Bridge } from './bridge';
import { loadChannel, type ChannelView } from './channel';
import { progressFromPayload } from './progress';
import { ProgressPanel } from './progress_panel';
import { CarouselLoading, SlideCarousel } from './slide_carousel';

export function App({ bridge }: { bridge: Bridge }) {
  const [progress, setProgress] = useState(0);
  // Undefined while the channel answer has not come.
  const [view, setView] = useState<ChannelView | undefined>(undefined);

  // Declared before the subscription: the channel is asked for first, without waiting.
  useEffect(() => {
    let live = true;
    void loadChannel(bridge).then((loaded) => {
      if (live) setView(loaded);
    });
    return () => {
      live = false;
    };
  }, [bridge]);

  useEffect(() => {
    let live = true;
    let unlisten: (() => void) | undefined;
    void bridge
      .listen('download_progress', (payload) => {
        const value = progressFromPayload(payload);
        if (value !== undefined) setProgress(value);
      })
      .then((stop) => {
        if (live) unlisten = stop;
        else stop();
      });
    return () => {
      live = false;
      unlisten?.();
    };
  }, [bridge]);

  return (
    <div class="installer" data-vantel-drag-region>
      {view ? <SlideCarousel slides={view.slides} layout={view.layout} /> : <CarouselLoading />}
      <ProgressPanel progress={progress} />
    </div>
  );
}
