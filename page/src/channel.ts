import type { Bridge } from './bridge';
import { kDefaultChannel, layoutForChannel, slidesForChannel, type Layout, type Slide } from './slides';

export interface ChannelView {
  readonly channel: string;
  readonly slides: readonly Slide[];
  readonly layout: Layout;
}

export type ConsoleLike = Pick<Console, 'log' | 'error'>;

function viewOf(channel: string): ChannelView {
  return { channel, slides: slidesForChannel(channel), layout: layoutForChannel(channel) };
}

// Any answer that is not an object with a text `channel` selects no slide set.
function channelOf(answer: unknown): string {
  if (typeof answer !== 'object' || answer === null) return '';
  const channel = (answer as { channel?: unknown }).channel;
  return typeof channel === 'string' ? channel : '';
}

// Asks the native side for the channel once. Never rejects: a failed call
// shows the default slides, so the page always leaves its loading form.
export async function loadChannel(bridge: Bridge, log: ConsoleLike = console): Promise<ChannelView> {
  let answer: unknown;
  try {
    answer = await bridge.invoke('get_channel_info');
  } catch (error) {
    log.error('Failed to fetch channel info:', error);
    return viewOf(kDefaultChannel);
  }
  log.log('Channel info:', answer);
  return viewOf(channelOf(answer));
}
