// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from './app';
import type { Bridge, Unlisten } from './bridge';
import { kSettleMs, kStepMs } from './carousel';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A stand-in for the shell's bridge that records every call in order.
function fakeShell() {
  const answer = deferred<unknown>();
  const subscribed = deferred<Unlisten>();
  const handlers = new Map<string, (payload: unknown) => void>();
  const calls: string[] = [];
  const bridge: Bridge = {
    invoke(command) {
      calls.push(`invoke ${command}`);
      return command === 'get_channel_info' ? answer.promise : Promise.reject(new Error('unexpected'));
    },
    listen(event, handler) {
      calls.push(`listen ${event}`);
      handlers.set(event, handler);
      return subscribed.promise;
    },
  };
  const unlisten = (event: string) => () => {
    calls.push(`unlisten ${event}`);
    handlers.delete(event);
  };
  return {
    bridge,
    calls,
    answer,
    subscribe: () => subscribed.resolve(unlisten('download_progress')),
    emit: (event: string, payload: unknown) => handlers.get(event)?.(payload),
  };
}

let root: HTMLElement;

async function mount(shell: ReturnType<typeof fakeShell>) {
  await act(() => render(<App bridge={shell.bridge} />, root));
}

// Lets the promise chains that a settled call starts run inside act, so the
// renders and effects they cause happen before act returns.
async function settle() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

async function answerWith(shell: ReturnType<typeof fakeShell>, answer: unknown, rejected = false) {
  await act(async () => {
    if (rejected) shell.answer.reject(answer);
    else shell.answer.resolve(answer);
    await settle();
  });
}

async function advance(ms: number) {
  await act(() => {
    vi.advanceTimersByTime(ms);
  });
}

const q = (selector: string) => root.querySelector<HTMLElement>(selector);
const all = (selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
const trackIndex = () => q('.carousel__track')?.dataset['index'];

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  root = document.createElement('div');
  document.body.append(root);
});

afterEach(async () => {
  await act(() => render(null, root));
  root.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('App', () => {
  it('asks for the channel, then subscribes, once each, and never asks for a download', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    await answerWith(shell, { channel: 'default', name: 'Default' });
    await advance(4 * kStepMs);
    expect(shell.calls).toEqual(['invoke get_channel_info', 'listen download_progress']);
  });

  it('shows each answer with its slide set and layout', async () => {
    const side = ['/install-pic1.png', '/install-pic2.png', '/install-pic3.png'];
    const banner = ['/install-pic-ytd-1.png', '/install-pic-ytd-2.png', '/install-pic-ytd-3.png'];
    const cases = [
      { name: 'default', answer: { channel: 'default', name: 'Default' }, layout: 'side-by-side', images: side },
      { name: 'ytd', answer: { channel: 'ytd', name: 'YTD' }, layout: 'side-by-side', images: side },
      { name: 'facebook', answer: { channel: 'facebook', name: 'Facebook' }, layout: 'banner', images: banner },
      { name: 'empty', answer: { channel: '', name: '' }, layout: 'side-by-side', images: side },
      { name: 'unknown', answer: { channel: 'newsletter', name: 'N' }, layout: 'side-by-side', images: side },
      { name: 'rejected', answer: 'no marker', rejected: true, layout: 'side-by-side', images: side },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      await answerWith(shell, c.answer, c.rejected);
      expect(q('.carousel--loading'), `case: ${c.name}`).toBeNull();
      expect(q('.carousel')?.dataset['layout'], `case: ${c.name}`).toBe(c.layout);
      const images = all('.carousel__track img');
      // The track ends with a copy of the first slide.
      expect(images.map((img) => img.getAttribute('src')), `case: ${c.name}`).toEqual([...c.images, c.images[0]]);
      expect(images.map((img) => img.getAttribute('alt')), `case: ${c.name}`).toEqual([
        'Slide 0',
        'Slide 1',
        'Slide 2',
        'Slide 3',
      ]);
      expect(all('.carousel__dot'), `case: ${c.name}`).toHaveLength(3);
      const titles = all('.slide__title').map((t) => t.textContent);
      if (c.layout === 'banner') {
        expect(titles, `case: ${c.name}`).toHaveLength(4);
        expect(titles.every((t) => /^Vantel \w+$/.test(t ?? '')), `case: ${c.name}`).toBe(true);
      } else {
        expect(titles, `case: ${c.name}`).toEqual([]);
        expect(all('.slide__text').map((t) => t.textContent)[0], `case: ${c.name}`).toBe(
          'Download video & audio from multi-platform',
        );
      }
      await act(() => render(null, root));
    }
  });

  it('does not turn while loading and turns 3000 ms after loading ends', async () => {
    const shell = fakeShell();
    await mount(shell);
    await advance(10 * kStepMs);
    expect(q('.carousel--loading')?.textContent).toBe('Loading...');
    expect(q('.carousel__track')).toBeNull();
    expect(vi.getTimerCount()).toBe(0);

    await answerWith(shell, { channel: 'default' });
    await advance(kStepMs - 1);
    expect(trackIndex()).toBe('0');
    await advance(1);
    expect(trackIndex()).toBe('1');
    expect(q('.carousel__track')?.style.transform).toBe('translateX(-100%)');
  });

  it('slides on to the copy with no current dot, then jumps back without animation', async () => {
    const shell = fakeShell();
    await mount(shell);
    await answerWith(shell, { channel: 'default' });
    const current = () => all('.carousel__dot').findIndex((d) => d.classList.contains('carousel__dot--current'));
    expect(current()).toBe(0);
    await advance(3 * kStepMs);
    expect(trackIndex()).toBe('3');
    expect(q('.carousel__track')?.style.transition).toContain('0.5s');
    expect(current()).toBe(-1);
    await advance(kSettleMs);
    expect(trackIndex()).toBe('0');
    expect(q('.carousel__track')?.style.transition).toBe('none');
    expect(current()).toBe(0);
  });

  it('shows the progress with two decimals and ignores payloads that are not numbers', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    const percent = () => q('.progress__percent')?.textContent;
    const fill = () => q('.progress__fill')?.style.width;
    expect([percent(), fill()]).toEqual(['0.00%', '0.00%']);
    const steps = [
      { name: '37.256', payload: 37.256, text: '37.26%' },
      { name: 'text payload', payload: 'half', text: '37.26%' },
      { name: 'complete', payload: 100, text: '100.00%' },
    ];
    for (const s of steps) {
      await act(() => shell.emit('download_progress', s.payload));
      expect([percent(), fill()], `case: ${s.name}`).toEqual([s.text, s.text]);
    }
    // The progress panel works while the channel answer is still missing.
    expect(q('.carousel--loading')).not.toBeNull();
    expect(q('.progress__label')?.textContent).toBe('Installing Vantel.Al ...');
  });

  it('ends the subscription and the timer when torn down, even before subscribing finished', async () => {
    const cases = [
      { name: 'subscribed before teardown', subscribeFirst: true },
      { name: 'subscribed after teardown', subscribeFirst: false },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      await answerWith(shell, { channel: 'default' });
      if (c.subscribeFirst) {
        shell.subscribe();
        await act(settle);
      }
      await act(() => render(null, root));
      if (!c.subscribeFirst) shell.subscribe();
      await act(settle);
      expect(shell.calls.at(-1), `case: ${c.name}`).toBe('unlisten download_progress');
      expect(vi.getTimerCount(), `case: ${c.name}`).toBe(0);
    }
  });
});
