import { render } from 'preact';
import { App } from './app';
import { shellBridge } from './bridge';
import type { ChannelView } from './channel';
import { prepareChannelView, within } from './first_view';
import './styles.css';

// How long the first render waits for the channel and its first picture; the
// window stays on the page's background colour meanwhile.
const kFirstRenderWaitMs = 300;

async function start() {
  const channel = prepareChannelView(shellBridge);
  const initialView: ChannelView | undefined = await within(channel, kFirstRenderWaitMs);
  render(<App bridge={shellBridge} channel={channel} initialView={initialView} />, document.getElementById('app')!);
}

void start();
