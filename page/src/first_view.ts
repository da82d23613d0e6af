import type { Bridge } from './bridge';
import { loadChannel, type ChannelView, type ConsoleLike } from './channel';

// A broken or slow image must not keep the slides away for long.
export const kDecodeCapMs = 1000;

// Resolves once the image is decoded, has failed, or after capMs; never rejects.
export function decodeImage(src: string, capMs: number = kDecodeCapMs): Promise<void> {
  return new Promise((done) => {
    const timer = setTimeout(done, capMs);
    const image = new Image();
    image.src = src;
    image
      .decode()
      .catch(() => {})
      .finally(() => {
        clearTimeout(timer);
        done();
      });
  });
}

// The channel's slides, with the first image decoded, so the carousel's first
// frame shows its picture instead of an empty box.
export async function prepareChannelView(bridge: Bridge, log?: ConsoleLike): Promise<ChannelView> {
  const view = await loadChannel(bridge, log);
  const first = view.slides[0];
  if (first) await decodeImage(first.image);
  return view;
}
