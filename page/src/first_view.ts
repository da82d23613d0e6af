import type { Bridge } from './bridge';
import { loadChannel, type ChannelView } from './channel';

// A broken or slow image must not keep the slides away for long.
const kDecodeCapMs = 1000;

// The promise's value, or undefined once `ms` have passed without it.
export function within<T>(promise: Promise<T>, ms: number): Promise<T | undefined> {
  return new Promise((done) => {
    const timer = setTimeout(() => done(undefined), ms);
    void promise.then((value) => {
      clearTimeout(timer);
      done(value);
    });
  });
}

// Settles once the image is decoded, has failed, or after kDecodeCapMs; never rejects.
function decodeImage(src: string): Promise<unknown> {
  const image = new Image();
  image.src = src;
  return within(image.decode().catch(() => {}), kDecodeCapMs);
}

// The channel's slides, with the first image decoded, so the carousel's first
// frame shows its picture instead of an empty box.
export async function prepareChannelView(bridge: Bridge): Promise<ChannelView> {
  const view = await loadChannel(bridge);
  const first = view.slides[0];
  if (first) await decodeImage(first.image);
  return view;
}
