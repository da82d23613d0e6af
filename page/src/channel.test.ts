import { describe, expect, it, vi } from 'vitest';
import type { Bridge } from './bridge';
import { loadChannel } from './channel';

const kDefaultImages = ['/install-pic1.png', '/install-pic2.png', '/install-pic3.png'];

function answering(answer: () => Promise<unknown>): Bridge & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    invoke: (command) => {
      calls.push(command);
      return answer();
    },
    listen: () => Promise.resolve(() => {}),
  };
}

function consoleSpy() {
  return { log: vi.fn(), error: vi.fn() };
}

// The six usual answers are rendered in app.test.tsx; these are the odd ones.
describe('loadChannel', () => {
  it('logs the answer and takes the default slides for answers without a known channel', async () => {
    const cases = [
      { name: 'object member name', answer: { channel: 'constructor' }, channel: 'constructor' },
      { name: 'prototype member name', answer: { channel: '__proto__' }, channel: '__proto__' },
      { name: 'no channel member', answer: { name: 'x' }, channel: '' },
      { name: 'channel not a text', answer: { channel: 7 }, channel: '' },
      { name: 'not an object', answer: null, channel: '' },
    ];
    for (const c of cases) {
      const bridge = answering(() => Promise.resolve(c.answer));
      const log = consoleSpy();
      const view = await loadChannel(bridge, log);
      expect(view.channel, `case: ${c.name}`).toBe(c.channel);
      expect(view.layout, `case: ${c.name}`).toBe('side-by-side');
      expect(view.slides.map((s) => s.image), `case: ${c.name}`).toEqual(kDefaultImages);
      expect(bridge.calls, `case: ${c.name}`).toEqual(['get_channel_info']);
      expect(log.log, `case: ${c.name}`).toHaveBeenCalledExactlyOnceWith('Channel info:', c.answer);
      expect(log.error, `case: ${c.name}`).not.toHaveBeenCalled();
    }
  });

  it('offers a web address from the answer as the manual download, and nothing else', async () => {
    const cases = [
      { name: 'https', url: 'https://vantel.example/download?c=ytd', offered: 'https://vantel.example/download?c=ytd' },
      { name: 'http, upper case', url: 'HTTP://vantel.example/', offered: 'HTTP://vantel.example/' },
      { name: 'empty', url: '', offered: '' },
      { name: 'script address', url: 'javascript:alert(1)', offered: '' },
      { name: 'file address', url: 'file:///Applications', offered: '' },
      { name: 'not a text', url: 7, offered: '' },
    ];
    for (const c of cases) {
      const bridge = answering(() => Promise.resolve({ channel: 'ytd', name: 'Y', download_url: c.url }));
      const view = await loadChannel(bridge, consoleSpy());
      expect(view.downloadUrl, `case: ${c.name}`).toBe(c.offered);
    }
  });

  it('logs the rejection value and keeps the default channel', async () => {
    const cases = [
      { name: 'rejected with a text', bridge: answering(() => Promise.reject('no marker')), value: 'no marker' },
      {
        name: 'bridge throws',
        bridge: answering(() => {
          throw 'bridge gone';
        }),
        value: 'bridge gone',
      },
    ];
    for (const c of cases) {
      const log = consoleSpy();
      const view = await loadChannel(c.bridge, log);
      expect(view, `case: ${c.name}`).toMatchObject({ channel: 'default', layout: 'side-by-side', downloadUrl: '' });
      expect(view.slides.map((s) => s.image), `case: ${c.name}`).toEqual(kDefaultImages);
      expect(log.error, `case: ${c.name}`).toHaveBeenCalledExactlyOnceWith('Failed to fetch channel info:', c.value);
      expect(log.log, `case: ${c.name}`).not.toHaveBeenCalled();
    }
  });
});
