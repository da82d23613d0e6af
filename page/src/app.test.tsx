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

// A stand-in for the shell's bridge that records every call in order. The
// channel and status answers and the subscriptions wait until a test settles them.
function fakeShell() {
  const answer = deferred<unknown>();
  const status = deferred<unknown>();
  const subscribed = deferred<void>();
  const handlers = new Map<string, (payload: unknown) => void>();
  const calls: string[] = [];
  const args: Record<string, unknown>[] = [];
  let downloadApp = deferred<unknown>();
  const bridge: Bridge = {
    invoke(command, given) {
      calls.push(`invoke ${command}`);
      args.push(given ?? {});
      switch (command) {
        case 'get_channel_info':
          return answer.promise;
        case 'get_install_status':
          return status.promise;
        case 'download_app':
        case 'open_installed_app':
        case 'install_with_password':
          return downloadApp.promise;
        case 'quit_installer':
        case 'quit_running_app':
        case 'show_installed_app':
        case 'plugin:opener|open_url':
          return Promise.resolve(null);
        default:
          return Promise.reject(new Error('unexpected'));
      }
    },
    listen(event, handler) {
      calls.push(`listen ${event}`);
      handlers.set(event, handler);
      return subscribed.promise.then<Unlisten>(() => () => {
        calls.push(`unlisten ${event}`);
        handlers.delete(event);
      });
    },
  };
  return {
    bridge,
    calls,
    args,
    answer,
    status,
    subscribe: () => subscribed.resolve(),
    emit: (event: string, payload: unknown) => handlers.get(event)?.(payload),
    // Rejects the pending download_app call; the next one waits again.
    rejectDownloadApp(error: unknown) {
      downloadApp.reject(error);
      downloadApp = deferred<unknown>();
    },
  };
}

type Shell = ReturnType<typeof fakeShell>;

let root: HTMLElement;

async function mount(shell: Shell) {
  await act(() => render(<App bridge={shell.bridge} />, root));
}

// Lets the promise chains that a settled call starts run inside act, so the
// renders and effects they cause happen before act returns.
async function settle() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

async function answerWith(shell: Shell, answer: unknown, rejected = false) {
  await act(async () => {
    if (rejected) shell.answer.reject(answer);
    else shell.answer.resolve(answer);
    await settle();
  });
}

async function pullStatus(shell: Shell, status: unknown) {
  await act(async () => {
    shell.status.resolve(status);
    await settle();
  });
}

async function emit(shell: Shell, event: string, payload: unknown) {
  await act(() => shell.emit(event, payload));
}

async function click(button: HTMLElement | undefined) {
  await act(async () => {
    button?.click();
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
const text = (selector: string) => q(selector)?.textContent ?? undefined;
const buttons = () => all('.failure button');
const button = (label: string) => buttons().find((b) => b.textContent === label);

function status(phase: string, more: Record<string, unknown> = {}) {
  return { phase, percent: 0, bytes: 0, total: null, retry: null, failure: null, ...more };
}

const kMB = 1_000_000;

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
  it('asks for the channel, subscribes, pulls the status, once each, and never asks for a download', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    await answerWith(shell, { channel: 'default', name: 'Default' });
    await pullStatus(shell, status('downloading'));
    await advance(4 * kStepMs);
    expect(shell.calls).toEqual([
      'invoke get_channel_info',
      'listen download_progress',
      'listen install_status',
      'invoke get_install_status',
    ]);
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
      // The track ends with a copy of the first slide, hidden from assistive technology.
      expect(images.map((img) => img.getAttribute('src')), `case: ${c.name}`).toEqual([...c.images, c.images[0]]);
      expect(images.map((img) => img.getAttribute('alt')), `case: ${c.name}`).toEqual(['', '', '', '']);
      expect(
        all('.slide').map((slide) => slide.getAttribute('aria-hidden')),
        `case: ${c.name}`,
      ).toEqual([null, null, null, 'true']);
      expect(all('.carousel__dot'), `case: ${c.name}`).toHaveLength(3);
      expect(q('.carousel__dots')?.getAttribute('aria-hidden'), `case: ${c.name}`).toBe('true');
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
      await emit(shell, 'download_progress', s.payload);
      expect([percent(), fill()], `case: ${s.name}`).toEqual([s.text, s.text]);
      expect(q('.progress__bar')?.getAttribute('aria-valuenow'), `case: ${s.name}`).toBe(String(parseFloat(s.text)));
    }
    // The progress panel works while the channel answer is still missing.
    expect(q('.carousel--loading')).not.toBeNull();
    expect(text('.progress__label')).toBe('Installing Vantel.Al ...');
  });

  it('renders a pulled status in its phase with no event sent', async () => {
    const retry = { attempt: 2, max_attempts: 5, seconds_left: 4, resume_from: 12 * kMB };
    const cases = [
      {
        name: 'checking',
        status: status('checking'),
        label: 'Installing Vantel.Al ...',
        percent: '0.00%',
        fill: '0.00%',
        details: '',
      },
      {
        name: 'downloading',
        status: status('downloading', { percent: 25.8, bytes: 12.4 * kMB, total: 48 * kMB }),
        label: 'Installing Vantel.Al ...',
        percent: '25.80%',
        fill: '25.80%',
        details: '12.4 MB of 48.0 MB',
      },
      {
        name: 'downloading without a length',
        status: status('downloading', { percent: 0, bytes: 3.2 * kMB }),
        label: 'Installing Vantel.Al ...',
        percent: '0.00%',
        fill: '0.00%',
        details: '3.2 MB',
      },
      {
        name: 'retrying after a connection fault',
        status: status('retrying', { percent: 25, bytes: 12 * kMB, total: 48 * kMB, retry }),
        label: 'Connection lost, retrying in 4 s (attempt 2 of 5)',
        percent: undefined,
        fill: '25.00%',
        details: '12.0 MB of 48.0 MB',
      },
      {
        name: 'retrying after a server fault',
        status: status('retrying', { percent: 25, bytes: 12 * kMB, total: 48 * kMB, retry: { ...retry, kind: 'server' } }),
        label: "Vantel's server isn't responding, retrying in 4 s",
        percent: undefined,
        fill: '25.00%',
        details: '12.0 MB of 48.0 MB',
      },
      { name: 'verifying', status: status('verifying', { percent: 100 }), label: 'Verifying Vantel…' },
      // The bar is held full after the download whatever the status says.
      { name: 'installing', status: status('installing', { percent: 99.5 }), label: 'Installing Vantel…' },
      {
        name: 'waiting for the password',
        status: status('waiting_for_password', { percent: 100 }),
        label: 'Waiting for your password…',
      },
      { name: 'opening', status: status('opening', { percent: 100 }), label: 'Opening Vantel…' },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      await pullStatus(shell, c.status);
      expect(text('.progress__label'), `case: ${c.name}`).toBe(c.label);
      expect(text('.progress__percent'), `case: ${c.name}`).toBe(c.percent);
      // Verifying and copying show work going on, with no value.
      const busy = c.name === 'verifying' || c.name === 'installing';
      expect(q('.progress__fill')?.style.width, `case: ${c.name}`).toBe(busy ? undefined : (c.fill ?? '100.00%'));
      expect(q('.progress__sweep') !== null, `case: ${c.name}`).toBe(busy);
      expect(text('.progress__details'), `case: ${c.name}`).toBe(c.details ?? '');
      const bar = q('[role=progressbar]');
      expect(bar?.getAttribute('aria-labelledby'), `case: ${c.name}`).toBe(q('.progress__label')?.id);
      expect(bar?.getAttribute('aria-valuenow'), `case: ${c.name}`).toBe(
        busy ? null : String(parseFloat(c.fill ?? '100')),
      );
      expect(q('.failure'), `case: ${c.name}`).toBeNull();
      await act(() => render(null, root));
    }
  });

  it('keeps an event that came before the pulled answer', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    await emit(shell, 'install_status', status('installing', { percent: 100 }));
    await pullStatus(shell, status('downloading', { percent: 60 }));
    expect(text('.progress__label')).toBe('Installing Vantel…');
    // Later events still apply, and a malformed one changes nothing.
    await emit(shell, 'install_status', status('opening', { percent: 100 }));
    await emit(shell, 'install_status', { phase: 'done' });
    expect(text('.progress__label')).toBe('Opening Vantel…');
  });

  it('shows a headline, one sentence and its buttons for each failure kind, focused on the first, and stops the carousel', async () => {
    const kUsual = ['Try again', 'Download from website', 'Quit'];
    const cases = [
      {
        kind: 'network',
        headline: "Couldn't connect to the internet",
        help: 'Check your internet connection, then try again.',
      },
      {
        kind: 'server',
        headline: "Vantel's download service isn't responding",
        help: 'Try again in a few minutes, or download Vantel from the website.',
      },
      {
        kind: 'space',
        headline: 'Not enough disk space',
        help: 'Vantel needs 480 MB, 120 MB free; free up some space, then try again.',
      },
      {
        kind: 'signature',
        headline: "The download couldn't be verified",
        help: 'The file may have been damaged on the way; try again to download it once more, or download Vantel from the website.',
      },
      {
        kind: 'publisher',
        headline: "This download isn't from Vantel's publisher",
        help: "It isn't signed by Vantel's publisher, so it wasn't installed; download Vantel from the website.",
        buttons: ['Download from website', 'Quit'],
      },
      {
        kind: 'permission',
        headline: "Vantel couldn't be added to your Applications folder",
        help: "This account isn't allowed to install apps; ask an administrator, or download Vantel from the website.",
        buttons: ['Install with administrator password', 'Download from website', 'Quit'],
      },
      {
        kind: 'read_only',
        headline: 'Your Applications folder is read-only',
        help: "Vantel can't be added to a folder on a read-only disk; download Vantel from the website instead.",
      },
      {
        kind: 'prompt_cancelled',
        headline: 'The password window was closed',
        help: 'Vantel needs an administrator password to finish installing; try again to enter it.',
      },
      {
        kind: 'other',
        headline: "Vantel couldn't be installed",
        help: 'Something went wrong; try again, or download Vantel from the website.',
      },
      {
        kind: 'made-up kind',
        headline: "Vantel couldn't be installed",
        help: 'Something went wrong; try again, or download Vantel from the website.',
      },
      {
        kind: 'unavailable',
        headline: 'This download is no longer available',
        help: 'Download Vantel from the website instead.',
        buttons: ['Download from website', 'Quit'],
      },
      {
        kind: 'damaged',
        headline: 'The download was damaged',
        help: 'Try again to download Vantel once more, or download it from the website.',
      },
      {
        kind: 'launch_failed',
        headline: "Vantel is installed, but couldn't be opened",
        help: 'Vantel is in your Applications folder; try opening it again.',
        buttons: ['Open Vantel', 'Quit'],
      },
      {
        kind: 'launch_failed',
        repeated: true,
        headline: "Vantel still couldn't be opened",
        help: 'Vantel is in your Applications folder; show it in the Finder and open it from there.',
        buttons: ['Show in Finder', 'Open Vantel', 'Quit'],
      },
      {
        kind: 'secure_connection',
        headline: "The connection couldn't be verified",
        help: "Check your computer's date and time; security software or a network that inspects encrypted traffic can also cause this.",
      },
      {
        kind: 'proxy',
        headline: "Couldn't reach your proxy server",
        help: "Your network's proxy server isn't responding or refused the connection; check your proxy settings, then try again.",
      },
      {
        kind: 'proxy_sign_in',
        headline: 'Your proxy server needs a sign-in',
        help: "Your network's proxy asks for a user name and password; ask your network administrator or download Vantel from the website.",
      },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      await answerWith(shell, { channel: 'default', download_url: 'https://vantel.example/download' });
      await advance(kStepMs);
      expect(trackIndex(), `case: ${c.kind}`).toBe('1');
      const failure = { kind: c.kind, needed_bytes: 480 * kMB, free_bytes: 120 * kMB, repeated: c.repeated ?? false };
      await pullStatus(shell, status('failed', { percent: 40, failure }));
      await advance(0);
      const view = q('.failure');
      expect(view?.getAttribute('role'), `case: ${c.kind}`).toBe('alert');
      expect(text('.failure__headline'), `case: ${c.kind}`).toBe(c.headline);
      expect(text('.failure__help'), `case: ${c.kind}`).toBe(c.help);
      const labels = c.buttons ?? kUsual;
      expect(
        buttons().map((b) => b.textContent),
        `case: ${c.kind}`,
      ).toEqual(labels);
      expect(document.activeElement, `case: ${c.kind}`).toBe(button(labels[0]!));
      expect(button(labels[0]!)?.className, `case: ${c.kind}`).toContain('button--primary');
      expect(q('.progress'), `case: ${c.kind}`).toBeNull();
      await advance(5 * kStepMs);
      expect(trackIndex(), `case: ${c.kind}`).toBe('1');
      await act(() => render(null, root));
    }
  });

  it('never shows the native error text, and a space failure of unknown size gives no figures', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(
      shell,
      status('failed', { failure: { kind: 'space', needed_bytes: null, free_bytes: null }, error: '磁盘空间不足' }),
    );
    expect(text('.failure__headline')).toBe('Not enough disk space');
    expect(text('.failure__help')).toBe('Free up some space on your disk, then try again.');
    expect(root.textContent).not.toContain('磁盘');
    // No channel answer, so no address: the website button is left out.
    expect(buttons().map((b) => b.textContent)).toEqual(['Try again', 'Quit']);
  });

  it('never offers Try again for a package from another publisher, even without a website', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(shell, status('failed', { failure: { kind: 'publisher' } }));
    expect(buttons().map((b) => b.textContent)).toEqual(['Quit']);
  });

  it('shows the application in the Finder once opening it failed again', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(shell, status('failed', { failure: { kind: 'launch_failed', repeated: true } }));
    await click(button('Show in Finder'));
    expect(shell.calls.at(-1)).toBe('invoke show_installed_app');
    expect(text('.failure__headline')).toBe("Vantel still couldn't be opened");
  });

  it('offers Try again when a gone download has no website to point to', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(shell, status('failed', { failure: { kind: 'unavailable' } }));
    expect(buttons().map((b) => b.textContent)).toEqual(['Try again', 'Quit']);
  });

  it('opens the installed application again, once per press, and quits on Esc', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(shell, status('failed', { failure: { kind: 'launch_failed' } }));
    await click(button('Open Vantel'));
    await click(button('Open Vantel'));
    expect(shell.calls.filter((call) => call === 'invoke open_installed_app')).toHaveLength(1);
    expect(shell.calls).not.toContain('invoke download_app');
    expect(button('Open Vantel')?.getAttribute('aria-disabled')).toBe('true');

    await act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(shell.calls.at(-1)).toBe('invoke quit_installer');
    // Esc means nothing while the install runs.
    await emit(shell, 'install_status', status('opening', { percent: 100 }));
    await act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(shell.calls.filter((call) => call === 'invoke quit_installer')).toHaveLength(1);
  });

  it('asks for the administrator password once per press when the folder needs it', async () => {
    const shell = fakeShell();
    await mount(shell);
    await pullStatus(shell, status('failed', { failure: { kind: 'permission' } }));
    await click(button('Install with administrator password'));
    await click(button('Install with administrator password'));
    expect(shell.calls.filter((call) => call === 'invoke install_with_password')).toHaveLength(1);
    expect(shell.calls).not.toContain('invoke download_app');
    // A closed password window brings the same view back, ready to ask again.
    await act(async () => {
      shell.rejectDownloadApp('以管理员身份复制失败: 密码窗口已关闭');
      await settle();
    });
    await emit(shell, 'install_status', status('failed', { failure: { kind: 'permission' } }));
    await click(button('Install with administrator password'));
    expect(shell.calls.filter((call) => call === 'invoke install_with_password')).toHaveLength(2);
  });

  it('says Vantel is open while it runs, asks it to quit or cancels, and goes back to the progress once it has quit', async () => {
    const shell = fakeShell();
    await mount(shell);
    await answerWith(shell, { channel: 'default' });
    await pullStatus(shell, status('app_running', { percent: 100 }));
    const view = q('.running-app');
    expect(view?.getAttribute('role')).toBe('alert');
    expect(text('.failure__headline')).toBe('Vantel is open');
    expect(text('.failure__help')).toBe(
      'Quit Vantel to finish installing; the installation goes on by itself once it has quit.',
    );
    expect(buttons().map((b) => b.textContent)).toEqual(['Quit Vantel', 'Cancel']);
    expect(document.activeElement).toBe(button('Quit Vantel'));
    expect(q('.progress')).toBeNull();
    // The carousel holds still while the user decides.
    await advance(5 * kStepMs);
    expect(trackIndex()).toBe('0');

    await click(button('Quit Vantel'));
    expect(shell.calls.at(-1)).toBe('invoke quit_running_app');
    await click(button('Cancel'));
    expect(shell.calls.at(-1)).toBe('invoke quit_installer');
    await act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(shell.calls.filter((call) => call === 'invoke quit_installer')).toHaveLength(2);

    await emit(shell, 'install_status', status('installing', { percent: 100 }));
    expect(q('.running-app')).toBeNull();
    expect(text('.progress__label')).toBe('Installing Vantel…');
  });

  it('runs each failure button through its command', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await answerWith(shell, { channel: 'ytd', download_url: 'https://vantel.example/get?c=ytd' });
    await pullStatus(shell, status('failed', { failure: { kind: 'network' } }));

    await click(button('Download from website'));
    expect(shell.calls.at(-1)).toBe('invoke plugin:opener|open_url');
    expect(shell.args.at(-1)).toEqual({ url: 'https://vantel.example/get?c=ytd' });

    await click(button('Quit'));
    expect(shell.calls.at(-1)).toBe('invoke quit_installer');

    // Try again asks once, holds while the call is pending, and is free again
    // when the call is refused.
    await click(button('Try again'));
    await click(button('Try again'));
    expect(shell.calls.filter((call) => call === 'invoke download_app')).toHaveLength(1);
    expect(button('Try again')?.getAttribute('aria-disabled')).toBe('true');
    await act(async () => {
      shell.rejectDownloadApp('另一个安装正在进行');
      await settle();
    });
    expect(button('Try again')?.getAttribute('aria-disabled')).toBeNull();
    expect(root.textContent).not.toContain('另一个');

    // The new run's status replaces the failure view and restarts the carousel.
    await click(button('Try again'));
    await emit(shell, 'install_status', status('checking'));
    expect(q('.failure')).toBeNull();
    expect(text('.progress__label')).toBe('Installing Vantel.Al ...');
    await advance(kStepMs);
    expect(trackIndex()).toBe('1');
    expect(shell.calls.filter((call) => call === 'invoke download_app')).toHaveLength(2);
  });

  it('estimates the time left from steady data, says when bytes stop, and starts afresh after a retry', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    const total = 48 * kMB;
    let bytes = 0;
    const send = (phase: string, more: Record<string, unknown> = {}) =>
      emit(shell, 'install_status', status(phase, { percent: (bytes / total) * 100, bytes, total, ...more }));
    // A status every 250 ms.
    const run = async (ms: number, rate: number) => {
      for (let t = 0; t < ms; t += 250) {
        await advance(250);
        bytes += rate / 4;
        await send('downloading');
      }
    };
    const details = () => text('.progress__details');

    await send('downloading');
    await run(2000, kMB);
    expect(details()).toBe('2.0 MB of 48.0 MB');
    await run(2000, kMB);
    expect(details()).toMatch(/^4\.0 MB of 48\.0 MB · about \d+ s left$/);
    expect(q('[role=progressbar]')?.getAttribute('aria-valuetext')).toBe(`8.33%, ${details()}`);
    // A sudden burst makes the estimate unstable: it is hidden.
    await run(1000, 10 * kMB);
    expect(details()).toBe('14.0 MB of 48.0 MB');

    await advance(4000);
    expect(details()).toBe('14.0 MB of 48.0 MB');
    await advance(1000);
    expect(details()).toBe("14.0 MB of 48.0 MB · Waiting for Vantel's server…");

    const retry = { attempt: 2, max_attempts: 5, seconds_left: 1, resume_from: bytes };
    await send('retrying', { retry });
    expect(details()).toBe('14.0 MB of 48.0 MB');
    await advance(1000);
    await send('downloading');
    await run(2500, kMB);
    expect(details()).toBe('16.5 MB of 48.0 MB');
  });

  it('says when bytes stop beside the percentage last heard, not 0 %', async () => {
    const total = 48 * kMB;
    const cases = [
      {
        name: 'a burst to 40 %, then nothing',
        percent: 40,
        shown: '40.00%',
        details: "19.2 MB of 48.0 MB · Waiting for Vantel's server…",
      },
      { name: 'nothing from the first byte', percent: 0, shown: '0.00%', details: "Waiting for Vantel's server…" },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      shell.subscribe();
      await act(settle);
      await emit(shell, 'install_status', status('downloading', { total }));
      if (c.percent > 0) {
        // The native side sends the event, then the status with the same value.
        await advance(150);
        await emit(shell, 'download_progress', c.percent);
        const bytes = (total * c.percent) / 100;
        await emit(shell, 'install_status', status('downloading', { percent: c.percent, bytes, total }));
      }
      await advance(6000);
      expect(text('.progress__percent'), `case: ${c.name}`).toBe(c.shown);
      expect(text('.progress__details'), `case: ${c.name}`).toBe(c.details);
      expect(q('[role=progressbar]')?.getAttribute('aria-valuetext'), `case: ${c.name}`).toBe(`${c.shown}, ${c.details}`);
      await act(() => render(null, root));
    }
  });

  it('announces phase changes politely, not each percent or second', async () => {
    const shell = fakeShell();
    await mount(shell);
    shell.subscribe();
    await act(settle);
    const region = () => q('[role=status]');
    expect(region()?.textContent).toBe('');
    const steps = [
      { payload: status('downloading', { percent: 10 }), said: 'Downloading Vantel' },
      { payload: status('downloading', { percent: 20 }), said: 'Downloading Vantel' },
      {
        payload: status('retrying', { retry: { attempt: 2, max_attempts: 5, seconds_left: 4, resume_from: 0 } }),
        said: 'Connection lost, retrying (attempt 2 of 5)',
      },
      {
        payload: status('retrying', { retry: { attempt: 2, max_attempts: 5, seconds_left: 3, resume_from: 0 } }),
        said: 'Connection lost, retrying (attempt 2 of 5)',
      },
      { payload: status('verifying', { percent: 100 }), said: 'Verifying Vantel…' },
      { payload: status('waiting_for_password', { percent: 100 }), said: 'Waiting for your password…' },
      { payload: status('failed', { failure: { kind: 'prompt_cancelled' } }), said: '' },
    ];
    for (const s of steps) {
      await emit(shell, 'install_status', s.payload);
      expect(region()?.textContent, `case: ${s.payload.phase} ${s.payload.percent}`).toBe(s.said);
    }
  });

  it('neither slides nor turns by itself when the user asks for reduced motion', async () => {
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (query) =>
        ({
          matches: query === '(prefers-reduced-motion: reduce)',
          media: query,
          addEventListener: () => {},
          removeEventListener: () => {},
        }) as unknown as MediaQueryList,
    );
    const shell = fakeShell();
    await mount(shell);
    await answerWith(shell, { channel: 'default' });
    await advance(10 * kStepMs);
    expect(trackIndex()).toBe('0');
    expect(q('.carousel__track')?.style.transition).toBe('none');
  });

  it('ends the subscriptions and the timers when torn down, even before subscribing finished', async () => {
    const cases = [
      { name: 'subscribed before teardown', subscribeFirst: true },
      { name: 'subscribed after teardown', subscribeFirst: false },
    ];
    for (const c of cases) {
      const shell = fakeShell();
      await mount(shell);
      await answerWith(shell, { channel: 'default' });
      await pullStatus(shell, status('downloading', { bytes: 1, total: 2 }));
      if (c.subscribeFirst) {
        shell.subscribe();
        await act(settle);
      }
      await act(() => render(null, root));
      if (!c.subscribeFirst) shell.subscribe();
      await act(settle);
      expect(shell.calls.slice(-2).sort(), `case: ${c.name}`).toEqual([
        'unlisten download_progress',
        'unlisten install_status',
      ]);
      expect(vi.getTimerCount(), `case: ${c.name}`).toBe(0);
    }
  });
});
