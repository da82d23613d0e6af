import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchChromium, screenshot, type Browser } from './support/chromium';
import { bridgeCalls, emitEvent, installFakeBridge, type ChannelAnswer } from './support/fake_bridge';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

interface Opened {
  page: Page;
  console: { type: string; args: unknown[] }[];
  errors: string[];
}

interface OpenOptions {
  // The answer to get_install_status.
  status?: unknown;
  reducedMotion?: boolean;
  colorScheme?: 'light' | 'dark';
}

// The longest the page holds its first render for the channel answer.
const kFirstRenderWaitMs = 300;

// Page time is paused from the start and moves only when a test runs it, so
// the carousel holds still while a slow machine measures it. CSS transitions
// still run on real time.
async function open(answer: ChannelAnswer, options: OpenOptions = {}): Promise<Opened> {
  const page = await browser.context.newPage();
  const opened: Opened = { page, console: [], errors: [] };
  page.on('console', async (message) => {
    const args = await Promise.all(message.args().map((arg) => arg.jsonValue().catch(() => String(arg))));
    opened.console.push({ type: message.type(), args });
  });
  page.on('pageerror', (error) => opened.errors.push(String(error)));
  await page.emulateMedia({
    reducedMotion: options.reducedMotion ? 'reduce' : 'no-preference',
    colorScheme: options.colorScheme ?? 'light',
  });
  await installFakeBridge(page, { channel: answer, status: options.status });
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto(inject('pageUrl'));
  // Without an answer the first render waits out its limit on page time.
  if (answer.kind === 'never') await page.clock.runFor(kFirstRenderWaitMs);
  await page.waitForFunction(() => document.getElementById('app')!.childElementCount > 0, undefined, {
    timeout: 20_000,
  });
  // Effects wait for a frame, and frames follow the paused clock too.
  await page.clock.runFor(100);
  return opened;
}

async function box(page: Page, selector: string): Promise<Box> {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
}

async function style(page: Page, selector: string, properties: string[]): Promise<Record<string, string>> {
  return page.locator(selector).first().evaluate((el, names) => {
    const computed = getComputedStyle(el);
    return Object.fromEntries(names.map((n) => [n, computed.getPropertyValue(n)]));
  }, properties);
}

// Waits out CSS transitions, which run on real time.
async function waitForWidth(page: Page, selector: string, width: number) {
  await page.waitForFunction(
    ([s, w]) => Math.abs(document.querySelector(s)!.getBoundingClientRect().width - w) < 0.5,
    [selector, width] as const,
    { timeout: 20_000 },
  );
}

const kDefault: ChannelAnswer = { kind: 'answer', value: { channel: 'default', name: 'Default' } };
const kFacebook: ChannelAnswer = { kind: 'answer', value: { channel: 'facebook', name: 'Facebook' } };

describe('installer page at 640 x 444', () => {
  it('lays out the text-and-picture slides above the progress panel', async () => {
    const { page, errors } = await open(kDefault);
    await page.locator('.carousel__track').waitFor();
    await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));

    expect(await box(page, '.carousel')).toEqual({ x: 0, y: 0, width: 640, height: 339 });
    expect(await box(page, '.progress')).toEqual({ x: 0, y: 339, width: 640, height: 105 });
    expect(await style(page, '.progress', ['background-color'])).toEqual({ 'background-color': 'rgb(255, 255, 255)' });

    const label = await box(page, '.progress__label');
    expect(label.x).toBe(40);
    expect(await page.locator('.progress__label').textContent()).toBe('Installing Vantel.Al ...');
    expect(await style(page, '.progress__label', ['font-size', 'font-weight'])).toEqual({
      'font-size': '18px',
      'font-weight': '600',
    });
    const percent = await box(page, '.progress__percent');
    expect(percent.x + percent.width).toBeCloseTo(600, 1);
    expect(await page.locator('.progress__percent').textContent()).toBe('0.00%');
    // 26 px above the row, 24 px line, 14 px below it.
    expect(await box(page, '.progress__row')).toEqual({ x: 40, y: 339, width: 560, height: 64 });
    expect(await box(page, '.progress__bar')).toEqual({ x: 40, y: 403, width: 560, height: 10 });
    expect(await style(page, '.progress__bar', ['border-radius', 'background-color', 'overflow'])).toEqual({
      'border-radius': '10px',
      'background-color': 'rgb(221, 221, 221)',
      overflow: 'hidden',
    });
    expect((await box(page, '.progress__fill')).width).toBe(0);

    // The picture box keeps its 404 x 268; the text block takes what is left of the row.
    expect(await box(page, '.slide__picture')).toEqual({ x: 236, y: 35.5, width: 404, height: 268 });
    expect(await box(page, '.slide__picture img')).toEqual({ x: 236, y: 35.5, width: 404, height: 268 });
    expect(await box(page, '.slide__text')).toMatchObject({ x: 0, width: 236 });
    expect(await style(page, '.slide__text', ['font-size', 'line-height', 'font-weight', 'padding-left'])).toEqual({
      'font-size': '28px',
      'line-height': '36px',
      'font-weight': '600',
      'padding-left': '44px',
    });

    expect(await box(page, '.carousel__dots')).toEqual({ x: 296, y: 325, width: 48, height: 4 });
    const dots = await page.locator('.carousel__dot').evaluateAll((els) =>
      els.map((el) => {
        const r = el.getBoundingClientRect();
        return { x: r.x, width: r.width, colour: getComputedStyle(el).backgroundColor };
      }),
    );
    expect(dots).toEqual([
      { x: 296, width: 18, colour: 'rgb(0, 0, 0)' },
      { x: 325, width: 4, colour: 'rgb(217, 217, 217)' },
      { x: 340, width: 4, colour: 'rgb(217, 217, 217)' },
    ]);

    const page_ = await page.evaluate(() => ({
      scrollHeight: document.scrollingElement!.scrollHeight,
      scrollWidth: document.scrollingElement!.scrollWidth,
      dragMarker: document.querySelector('.installer')!.hasAttribute('data-vantel-drag-region'),
      rootRegion: getComputedStyle(document.documentElement).getPropertyValue('-webkit-app-region'),
      title: document.title,
      lang: document.documentElement.lang,
      icon: document.querySelector('link[rel=icon]')?.getAttribute('href'),
    }));
    expect(page_).toEqual({
      scrollHeight: 444,
      scrollWidth: 640,
      dragMarker: true,
      rootRegion: 'drag',
      title: 'Vantel Installer',
      lang: 'en',
      icon: '/logo.svg',
    });
    expect(errors).toEqual([]);
    await screenshot(page, 'layout-default');
    await page.close();
  });

  it('lays out the banner slides with their titles over the image', async () => {
    const { page, errors } = await open(kFacebook);
    await page.locator('.slide--banner').first().waitFor();
    await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));

    expect(await box(page, '.slide__banner-image')).toEqual({ x: 0, y: 0, width: 640, height: 339 });
    const natural = await page
      .locator('.slide__banner-image')
      .first()
      .evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]);
    expect(natural).toEqual([1280, 678]);
    expect(await box(page, '.slide__overlay')).toMatchObject({ x: 16, y: 25, width: 608 });
    expect(await style(page, '.slide__overlay', ['text-align'])).toEqual({ 'text-align': 'center' });
    expect(await style(page, '.slide__title', ['font-size', 'line-height', 'font-weight'])).toEqual({
      'font-size': '24px',
      'line-height': '36px',
      'font-weight': '600',
    });
    expect(await style(page, '.slide__caption', ['font-size', 'line-height', 'font-weight'])).toEqual({
      'font-size': '14px',
      'line-height': '22px',
      'font-weight': '400',
    });
    expect((await box(page, '.slide__title')).width).toBe(608);
    expect((await box(page, '.slide__caption')).width).toBe(608);
    // One line each, so the text stays in the image's clear top band.
    const heights = await page.locator('.slide__caption').evaluateAll((els) => els.map((el) => el.clientHeight));
    expect(heights).toEqual([22, 22, 22, 22]);
    expect(await box(page, '.carousel__dots')).toEqual({ x: 296, y: 325, width: 48, height: 4 });
    expect(errors).toEqual([]);
    await screenshot(page, 'layout-facebook');
    await page.close();
  });

  it('keeps the loading form while the channel is unknown, and the bar follows the progress', async () => {
    const { page, errors } = await open({ kind: 'never' });
    await page.locator('.carousel--loading').waitFor();
    expect(await box(page, '.carousel--loading')).toEqual({ x: 0, y: 0, width: 640, height: 268 });
    expect(await page.locator('.carousel--loading').textContent()).toBe('Loading...');
    const text = await page.locator('.carousel--loading').evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const r = range.getBoundingClientRect();
      return { centreX: r.x + r.width / 2, centreY: r.y + r.height / 2 };
    });
    expect(Math.abs(text.centreX - 320)).toBeLessThan(1);
    expect(Math.abs(text.centreY - 134)).toBeLessThan(1);
    expect(await box(page, '.progress')).toEqual({ x: 0, y: 339, width: 640, height: 105 });
    await screenshot(page, 'layout-loading');

    expect(await style(page, '.progress__fill', ['transition', 'background-color'])).toEqual({
      transition: 'width 0.3s',
      'background-color': 'rgb(0, 111, 238)',
    });
    const steps = [
      { payload: 37.256, text: '37.26%', width: 560 * 0.3726 },
      { payload: 100, text: '100.00%', width: 560 },
    ];
    for (const s of steps) {
      await emitEvent(page, 'download_progress', s.payload);
      await waitForWidth(page, '.progress__fill', s.width);
      expect(await page.locator('.progress__percent').textContent(), `case: ${s.text}`).toBe(s.text);
      expect((await box(page, '.progress__fill')).height, `case: ${s.text}`).toBe(10);
      await screenshot(page, `progress-${s.payload}`);
    }
    expect(errors).toEqual([]);
    await page.close();
  });

  it('asks once, subscribes once, logs the answer and picks the layout', async () => {
    const cases: { name: string; answer: ChannelAnswer; layout: string; log: [string, unknown] }[] = [
      { name: 'default', answer: kDefault, layout: 'side-by-side', log: ['Channel info:', { channel: 'default', name: 'Default' }] },
      { name: 'ytd', answer: { kind: 'answer', value: { channel: 'ytd', name: 'Y' } }, layout: 'side-by-side', log: ['Channel info:', { channel: 'ytd', name: 'Y' }] },
      { name: 'facebook', answer: kFacebook, layout: 'banner', log: ['Channel info:', { channel: 'facebook', name: 'Facebook' }] },
      { name: 'empty', answer: { kind: 'answer', value: { channel: '', name: '' } }, layout: 'side-by-side', log: ['Channel info:', { channel: '', name: '' }] },
      { name: 'unknown', answer: { kind: 'answer', value: { channel: 'radio', name: 'R' } }, layout: 'side-by-side', log: ['Channel info:', { channel: 'radio', name: 'R' }] },
      { name: 'rejected', answer: { kind: 'reject', value: 'no channel' }, layout: 'side-by-side', log: ['Failed to fetch channel info:', 'no channel'] },
    ];
    for (const c of cases) {
      const { page, console: lines, errors } = await open(c.answer);
      await page.locator('.carousel__track').waitFor();
      expect(await page.locator('.carousel').getAttribute('data-layout'), `case: ${c.name}`).toBe(c.layout);
      expect(await bridgeCalls(page), `case: ${c.name}`).toEqual([
        ['invoke', 'get_channel_info'],
        ['listen', 'download_progress'],
        ['listen', 'install_status'],
        ['invoke', 'get_install_status'],
      ]);
      await expect.poll(() => lines.length, { timeout: 10_000 }).toBeGreaterThan(0);
      expect(lines.map((l) => l.args), `case: ${c.name}`).toEqual([c.log]);
      expect(errors, `case: ${c.name}`).toEqual([]);
      await page.close();
    }
  });

  it('turns the carousel every 3 s and returns from the copy without sliding back', async () => {
    const { page, errors } = await open(kDefault);
    await page.locator('.carousel__track').waitFor();
    const track = () =>
      page.locator('.carousel__track').evaluate((el) => ({
        index: el.getAttribute('data-index'),
        transition: el.style.transition,
        current: [...document.querySelectorAll('.carousel__dot')].findIndex((d) =>
          d.classList.contains('carousel__dot--current'),
        ),
      }));
    expect(await track()).toEqual({ index: '0', transition: 'transform 0.5s ease-in-out', current: 0 });
    await page.clock.runFor(2800);
    expect((await track()).index).toBe('0');
    await page.clock.runFor(300);
    expect(await track()).toEqual({ index: '1', transition: 'transform 0.5s ease-in-out', current: 1 });
    await page.waitForFunction(
      () => new DOMMatrix(getComputedStyle(document.querySelector('.carousel__track')!).transform).m41 === -640,
      undefined,
      { timeout: 20_000 },
    );
    await screenshot(page, 'carousel-default-slide-1');
    await page.clock.runFor(6000);
    expect(await track()).toEqual({ index: '3', transition: 'transform 0.5s ease-in-out', current: -1 });
    await page.clock.runFor(500);
    expect(await track()).toEqual({ index: '0', transition: 'none', current: 0 });
    expect(errors).toEqual([]);
    await page.close();
  });
});

const kMB = 1_000_000;
const kWithWebsite: ChannelAnswer = {
  kind: 'answer',
  value: { channel: 'default', name: 'Default', download_url: 'https://vantel.example/download' },
};

function status(phase: string, more: Record<string, unknown> = {}) {
  return { phase, percent: 0, bytes: 0, total: null, retry: null, failure: null, ...more };
}

// Everything in the window stays inside 640 x 444, and no text is cut off.
async function expectFits(page: Page, name: string) {
  const problems = await page.evaluate(() => {
    const found: string[] = [];
    const root = document.scrollingElement!;
    if (root.scrollWidth > 640 || root.scrollHeight > 444) found.push(`page scrolls: ${root.scrollWidth} x ${root.scrollHeight}`);
    for (const el of document.querySelectorAll<HTMLElement>('.progress *, .failure *')) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      const where = `${el.className || el.tagName}`;
      if (r.left < 0 || r.top < 0 || r.right > 640 || r.bottom > 444) found.push(`${where} outside: ${JSON.stringify(r)}`);
      if (el.scrollWidth > el.clientWidth + 0.5 || el.scrollHeight > el.clientHeight + 0.5) {
        found.push(`${where} cut off: ${el.scrollWidth} x ${el.scrollHeight} in ${el.clientWidth} x ${el.clientHeight}`);
      }
    }
    return found;
  });
  expect(problems, `case: ${name}`).toEqual([]);
}

// The page's accessibility tree, with the bar's value, which the tree leaves out.
async function ariaSnapshot(page: Page): Promise<string> {
  const tree = await page.locator('body').ariaSnapshot();
  const bar = page.getByRole('progressbar');
  if ((await bar.count()) === 0) return tree;
  const value = await bar.evaluate((el) =>
    ['aria-valuemin', 'aria-valuemax', 'aria-valuenow', 'aria-valuetext'].map((n) => `${n}=${el.getAttribute(n)}`),
  );
  return `${tree}\nprogressbar ${value.join(' ')}`;
}

describe('install status at 640 x 444', () => {
  it('shows the size and the time left under the bar while downloading', async () => {
    const { page, errors } = await open(kDefault);
    await page.locator('.carousel__track').waitFor();
    const total = 48 * kMB;
    let bytes = 0;
    const send = () => emitEvent(page, 'install_status', status('downloading', { percent: (bytes / total) * 100, bytes, total }));
    await send();
    // 2.4 MB/s, a status every 250 ms.
    for (let t = 0; t < 4500; t += 250) {
      await page.clock.runFor(250);
      bytes += 600_000;
      await send();
    }
    expect(await page.locator('.progress__label').textContent()).toBe('Installing Vantel.Al ...');
    expect(await page.locator('.progress__percent').textContent()).toBe('22.50%');
    expect(await page.locator('.progress__details').textContent()).toBe('10.8 MB of 48.0 MB · about 20 s left');
    expect(await box(page, '.progress__details')).toEqual({ x: 40, y: 419, width: 560, height: 16 });
    expect(await style(page, '.progress__details', ['font-size', 'color'])).toEqual({
      'font-size': '13px',
      color: 'rgb(85, 85, 85)',
    });
    await waitForWidth(page, '.progress__fill', 560 * 0.225);
    await expectFits(page, 'downloading');
    await screenshot(page, 'status-downloading');

    await page.clock.runFor(6000);
    expect(await page.locator('.progress__details').textContent()).toBe("10.8 MB of 48.0 MB · Waiting for Vantel's server…");
    expect(errors).toEqual([]);
    await page.close();
  });

  it('shows the retry countdown and each phase after the download in the label, with the bar held full after it', async () => {
    const retry = (seconds: number) => ({ attempt: 2, max_attempts: 5, seconds_left: seconds, resume_from: 20 * kMB });
    const cases = [
      {
        name: 'retrying',
        status: status('retrying', { percent: 41.67, bytes: 20 * kMB, total: 48 * kMB, retry: retry(10) }),
        label: 'Connection lost, retrying in 10 s (attempt 2 of 5)',
        fill: 560 * 0.4167,
      },
      {
        name: 'retrying after a server fault',
        status: status('retrying', {
          percent: 41.67,
          bytes: 20 * kMB,
          total: 48 * kMB,
          retry: { ...retry(4), kind: 'server' },
        }),
        label: "Vantel's server isn't responding, retrying in 4 s",
        fill: 560 * 0.4167,
      },
      {
        name: 'retrying after a failed name lookup',
        status: status('retrying', { retry: { ...retry(2), resume_from: 0, reason: 'name_lookup' } }),
        label: "Vantel's server address can't be found, retrying in 2 s",
        fill: 0,
      },
      {
        name: 'reconnecting after a break',
        status: status('retrying', {
          percent: 41.67,
          bytes: 20 * kMB,
          total: 48 * kMB,
          retry: { ...retry(8), kind: 'server', reason: 'break' },
        }),
        label: 'Reconnecting in 8 s…',
        fill: 560 * 0.4167,
      },
      // Verifying and copying: no share to show, a bar that says work goes on.
      { name: 'verifying', status: status('verifying', { percent: 100 }), label: 'Verifying Vantel…', fill: undefined },
      { name: 'installing', status: status('installing', { percent: 100 }), label: 'Installing Vantel…', fill: undefined },
      {
        name: 'waiting_for_password',
        status: status('waiting_for_password', { percent: 100 }),
        label: 'Waiting for your password…',
        fill: 560,
      },
      { name: 'opening', status: status('opening', { percent: 100 }), label: 'Opening Vantel…', fill: 560 },
    ];
    for (const c of cases) {
      // Pulled at start: no event is needed for the page to show the phase.
      const { page, errors } = await open(kDefault, { status: c.status });
      await page.locator('.carousel__track').waitFor();
      expect(await page.locator('.progress__label').textContent(), `case: ${c.name}`).toBe(c.label);
      expect(await box(page, '.progress__label'), `case: ${c.name}`).toMatchObject({ x: 40, height: 24 });
      if (c.fill === undefined) {
        expect(await page.locator('.progress__fill').count(), `case: ${c.name}`).toBe(0);
        expect(await style(page, '.progress__sweep', ['animation-name']), `case: ${c.name}`).toEqual({
          'animation-name': 'progress-sweep',
        });
      } else {
        await waitForWidth(page, '.progress__fill', c.fill);
      }
      await expectFits(page, c.name);
      await screenshot(page, `status-${c.name}`);
      expect(await ariaSnapshot(page), `case: ${c.name}`).toMatchSnapshot(`aria ${c.name}`);
      expect(errors, `case: ${c.name}`).toEqual([]);
      await page.close();
    }
  });

  it('counts the retry down, one label per second', async () => {
    const { page, errors } = await open(kDefault);
    await page.locator('.carousel__track').waitFor();
    for (const seconds of [3, 2, 1]) {
      const retry = { attempt: 4, max_attempts: 5, seconds_left: seconds, resume_from: 0 };
      await emitEvent(page, 'install_status', status('retrying', { retry }));
      expect(await page.locator('.progress__label').textContent()).toBe(
        `Connection lost, retrying in ${seconds} s (attempt 4 of 5)`,
      );
    }
    expect(errors).toEqual([]);
    await page.close();
  });

  it('replaces the panel with the failure view for each kind, within a second, and stops the carousel', async () => {
    const kUsual = ['Try again', 'Download from website', 'Quit'];
    const kinds: [string, string[]][] = [
      ['network', kUsual],
      ['server', kUsual],
      ['unavailable', ['Download from website', 'Quit']],
      ['space', kUsual],
      ['signature', kUsual],
      ['publisher', ['Download from website', 'Quit']],
      ['permission', ['Install with administrator password', 'Download from website', 'Quit']],
      ['read_only', kUsual],
      ['prompt_cancelled', kUsual],
      ['damaged', kUsual],
      ['launch_failed', ['Open Vantel', 'Quit']],
      ['secure_connection', kUsual],
      ['proxy', kUsual],
      ['proxy_sign_in', kUsual],
      ['other', kUsual],
    ];
    for (const [kind, labels] of kinds) {
      const { page, errors } = await open(kWithWebsite);
      await page.locator('.carousel__track').waitFor();
      await emitEvent(page, 'install_status', status('downloading', { percent: 30, bytes: 14 * kMB, total: 48 * kMB }));
      await emitEvent(
        page,
        'install_status',
        status('failed', { percent: 30, failure: { kind, needed_bytes: 480 * kMB, free_bytes: 120 * kMB } }),
      );
      await page.clock.runFor(1000);
      const alert = page.getByRole('alert');
      expect(await alert.isVisible(), `case: ${kind}`).toBe(true);
      expect(await page.evaluate(() => document.activeElement?.textContent), `case: ${kind}`).toBe(labels[0]);
      expect(await page.locator('.progress').count(), `case: ${kind}`).toBe(0);
      expect(await box(page, '.failure'), `case: ${kind}`).toMatchObject({ x: 0, width: 640 });
      const buttons = await page.locator('.failure button').evaluateAll((els) =>
        els.map((el) => ({ text: el.textContent, height: el.getBoundingClientRect().height })),
      );
      expect(buttons, `case: ${kind}`).toEqual(labels.map((text) => ({ text, height: 32 })));
      // The focus ring of the primary button is visible.
      expect(await style(page, '.button--primary', ['outline-style', 'outline-width']), `case: ${kind}`).toEqual({
        'outline-style': 'solid',
        'outline-width': '2px',
      });
      await expectFits(page, kind);
      await screenshot(page, `failure-${kind}`);
      expect(await ariaSnapshot(page), `case: ${kind}`).toMatchSnapshot(`aria failed ${kind}`);

      const index = await page.locator('.carousel__track').getAttribute('data-index');
      await page.clock.runFor(10_000);
      expect(await page.locator('.carousel__track').getAttribute('data-index'), `case: ${kind}`).toBe(index);
      expect(errors, `case: ${kind}`).toEqual([]);
      await page.close();
    }
  });

  // Text-only zoom, as the system's larger text sizes give: every font size and
  // line height of the failure view grows, the window does not.
  async function zoomText(page: Page, factor: number) {
    await page.evaluate((f) => {
      for (const el of document.querySelectorAll<HTMLElement>('.failure, .failure *')) {
        const computed = getComputedStyle(el);
        el.style.fontSize = `${parseFloat(computed.fontSize) * f}px`;
        const lineHeight = parseFloat(computed.lineHeight);
        if (!Number.isNaN(lineHeight)) el.style.lineHeight = `${lineHeight * f}px`;
      }
    }, factor);
  }

  it('keeps every label of the failure view whole at 150 % and 200 % text size', async () => {
    const cases = [
      { zoom: 1.5, kind: 'other' },
      { zoom: 2, kind: 'other' },
      { zoom: 1.5, kind: 'launch_failed' },
      { zoom: 2, kind: 'launch_failed' },
      { zoom: 2, kind: 'space' },
      { zoom: 1.5, kind: 'secure_connection' },
      { zoom: 1.5, kind: 'proxy_sign_in' },
    ];
    for (const c of cases) {
      const name = `${c.kind} at ${c.zoom * 100} %`;
      const { page, errors } = await open(kWithWebsite);
      await page.locator('.carousel__track').waitFor();
      await emitEvent(
        page,
        'install_status',
        status('failed', { failure: { kind: c.kind, needed_bytes: 480 * kMB, free_bytes: 120 * kMB } }),
      );
      await page.getByRole('alert').waitFor();
      await zoomText(page, c.zoom);
      await expectFits(page, name);
      // Each label stays inside its own button.
      const spills = await page.locator('.failure button').evaluateAll((els) =>
        els.flatMap((el) => {
          const b = el.getBoundingClientRect();
          const range = document.createRange();
          range.selectNodeContents(el);
          const t = range.getBoundingClientRect();
          const inside = t.left >= b.left && t.right <= b.right && t.top >= b.top && t.bottom <= b.bottom;
          return inside ? [] : [`${el.textContent}: text ${JSON.stringify(t)} outside ${JSON.stringify(b)}`];
        }),
      );
      expect(spills, `case: ${name}`).toEqual([]);
      await screenshot(page, `failure-${c.kind}-text-${c.zoom * 100}`);
      expect(errors, `case: ${name}`).toEqual([]);
      await page.close();
    }
  });

  it('fits the failure view under the banner slides, and its buttons call the native side', async () => {
    const { page, errors } = await open({
      kind: 'answer',
      value: { channel: 'facebook', name: 'Facebook', download_url: 'https://vantel.example/fb' },
    });
    await page.locator('.slide--banner').first().waitFor();
    await emitEvent(page, 'install_status', status('failed', { failure: { kind: 'network' } }));
    await page.getByRole('alert').waitFor();
    await expectFits(page, 'banner');
    await screenshot(page, 'failure-banner');
    await page.getByRole('button', { name: 'Download from website' }).click();
    await page.getByRole('button', { name: 'Quit' }).click();
    await page.getByRole('button', { name: 'Try again' }).click();
    expect((await bridgeCalls(page)).slice(4)).toEqual([
      ['invoke', 'plugin:opener|open_url', { url: 'https://vantel.example/fb' }],
      ['invoke', 'quit_installer'],
      ['invoke', 'download_app'],
    ]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it('shows the running-Vantel view in place of the panel, and its buttons call the native side', async () => {
    const { page, errors } = await open(kDefault);
    await page.locator('.carousel__track').waitFor();
    await emitEvent(page, 'install_status', status('app_running', { percent: 100 }));
    await page.clock.runFor(1000);
    await page.getByRole('alert').waitFor();
    expect(await page.locator('.progress').count()).toBe(0);
    expect(await box(page, '.running-app')).toMatchObject({ x: 0, width: 640 });
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Quit Vantel');
    await expectFits(page, 'app_running');
    await screenshot(page, 'running-app');
    expect(await ariaSnapshot(page)).toMatchSnapshot('aria app_running');
    await page.getByRole('button', { name: 'Quit Vantel' }).click();
    await page.getByRole('button', { name: 'Cancel' }).click();
    expect((await bridgeCalls(page)).slice(-2)).toEqual([
      ['invoke', 'quit_running_app'],
      ['invoke', 'quit_installer'],
    ]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it('gives each phase an accessible progress bar, and keeps the page title and the slides readable', async () => {
    const cases = [
      { name: 'checking', status: status('checking') },
      { name: 'downloading', status: status('downloading', { percent: 25.83, bytes: 12.4 * kMB, total: 48 * kMB }) },
    ];
    for (const c of cases) {
      const { page, errors } = await open(kDefault, { status: c.status });
      await page.locator('.carousel__track').waitFor();
      expect(await ariaSnapshot(page), `case: ${c.name}`).toMatchSnapshot(`aria ${c.name}`);
      expect(await page.title(), `case: ${c.name}`).toBe('Vantel Installer');
      expect(errors, `case: ${c.name}`).toEqual([]);
      await page.close();
    }
  });

  it('draws the first slide with its picture already decoded', async () => {
    const page = await browser.context.newPage();
    // Records, as the track is first inserted, whether its first picture can be drawn.
    await page.addInitScript(() => {
      new MutationObserver((_records, observer) => {
        const img = document.querySelector<HTMLImageElement>('.carousel__track img');
        if (!img) return;
        (window as unknown as { firstImage: unknown }).firstImage = { complete: img.complete, width: img.naturalWidth };
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    await installFakeBridge(page, { channel: kDefault });
    await page.goto(inject('pageUrl'));
    await page.locator('.carousel__track').waitFor();
    const first = await page.evaluate(() => (window as unknown as { firstImage: unknown }).firstImage);
    expect(first).toEqual({ complete: true, width: 808 });
    expect(await page.locator('.carousel--loading').count()).toBe(0);
    await page.close();
  });

  it('pauses the carousel from the keyboard, and Tab never stops where nothing is focused', async () => {
    const { page, errors } = await open(kWithWebsite);
    await page.locator('.carousel__track').waitFor();
    // While downloading the pause button is the one control: Tab keeps coming back to it.
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Pause slides');
    await page.keyboard.press('Enter');
    expect(await page.locator('.carousel__pause').getAttribute('aria-label')).toBe('Play slides');
    await page.clock.runFor(10_000);
    expect(await page.locator('.carousel__track').getAttribute('data-index')).toBe('0');
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('carousel__pause');
    await page.keyboard.press('Space');
    expect(await page.locator('.carousel__pause').getAttribute('aria-label')).toBe('Pause slides');
    await page.clock.runFor(3100);
    expect(await page.locator('.carousel__track').getAttribute('data-index')).toBe('1');

    // In the failure view Tab goes round its buttons; the stopped carousel has nothing to pause.
    await emitEvent(page, 'install_status', status('failed', { failure: { kind: 'network' } }));
    await page.getByRole('alert').waitFor();
    // Effects wait for a frame, on the paused clock.
    await page.clock.runFor(100);
    expect(await page.locator('.carousel__pause').count()).toBe(0);
    const order: (string | null | undefined)[] = [];
    for (let i = 0; i < 4; ++i) {
      order.push(await page.evaluate(() => document.activeElement?.textContent));
      await page.keyboard.press('Tab');
    }
    expect(order).toEqual(['Try again', 'Download from website', 'Quit', 'Try again']);
    // Back from the first button goes round to the last.
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Try again');
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Quit');
    expect(errors).toEqual([]);
    await page.close();
  });

  it('follows a dark appearance, its texts as readable as in the light one', async () => {
    // WCAG's contrast ratio of a text's colour against the background behind it.
    const contrasts = (page: Page) =>
      page.evaluate(() => {
        const channels = (colour: string) => colour.match(/[\d.]+/g)!.slice(0, 3).map(Number);
        const luminance = (colour: string) => {
          const [r, g, b] = channels(colour).map((c) => {
            const s = c / 255;
            return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
        };
        const behind = (el: Element): string => {
          for (let at: Element | null = el; at; at = at.parentElement) {
            const colour = getComputedStyle(at).backgroundColor;
            if (colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent') return colour;
          }
          return getComputedStyle(document.documentElement).backgroundColor;
        };
        const out: Record<string, number> = {};
        for (const selector of ['.slide__text', '.failure__headline', '.failure__help', '.button', '.button--primary']) {
          const el = document.querySelector(selector)!;
          const [a, b] = [luminance(getComputedStyle(el).color), luminance(behind(el))];
          out[selector] = Math.round(((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)) * 10) / 10;
        }
        out['page background luminance'] = Math.round(luminance(behind(document.body)) * 100) / 100;
        return out;
      });
    const seen: Record<string, Record<string, number>> = {};
    for (const colorScheme of ['light', 'dark'] as const) {
      const { page, errors } = await open(kWithWebsite, { colorScheme });
      await page.locator('.carousel__track').waitFor();
      await emitEvent(page, 'install_status', status('failed', { failure: { kind: 'network' } }));
      await page.getByRole('alert').waitFor();
      await expectFits(page, colorScheme);
      await screenshot(page, `appearance-${colorScheme}-failure`);
      seen[colorScheme] = await contrasts(page);
      for (const [what, ratio] of Object.entries(seen[colorScheme]!)) {
        if (what.includes('luminance')) continue;
        expect(ratio, `case: ${colorScheme} ${what}`).toBeGreaterThanOrEqual(4.5);
      }
      await emitEvent(page, 'install_status', status('verifying', { percent: 100 }));
      await page.locator('.progress__sweep').waitFor();
      await screenshot(page, `appearance-${colorScheme}-verifying`);
      expect(errors, `case: ${colorScheme}`).toEqual([]);
      await page.close();
    }
    expect(seen['light']!['page background luminance']).toBeGreaterThan(0.5);
    expect(seen['dark']!['page background luminance']).toBeLessThan(0.1);
  });

  it('neither slides nor turns by itself under reduced motion', async () => {
    const { page, errors } = await open(kDefault, { reducedMotion: true });
    await page.locator('.carousel__track').waitFor();
    expect(await style(page, '.carousel__track', ['transition-duration'])).toEqual({ 'transition-duration': '0s' });
    expect(await style(page, '.progress__fill', ['transition-duration'])).toEqual({ 'transition-duration': '0s' });
    await page.clock.runFor(20_000);
    expect(await page.locator('.carousel__track').getAttribute('data-index')).toBe('0');
    await emitEvent(page, 'download_progress', 50);
    // Without a transition the bar has its new width at once.
    expect((await box(page, '.progress__fill')).width).toBe(280);
    // Verifying still shows work going on, without moving.
    await emitEvent(page, 'install_status', status('verifying', { percent: 100 }));
    await page.locator('.progress__sweep').waitFor();
    expect(await style(page, '.progress__sweep', ['animation-name', 'width'])).toEqual({
      'animation-name': 'none',
      'width': '560px',
    });
    expect(errors).toEqual([]);
    await page.close();
  });
});
