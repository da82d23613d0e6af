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

// Page time is paused from the start and moves only when a test runs it, so
// the carousel holds still while a slow machine measures it. CSS transitions
// still run on real time.
async function open(answer: ChannelAnswer): Promise<Opened> {
  const page = await browser.context.newPage();
  const opened: Opened = { page, console: [], errors: [] };
  page.on('console', async (message) => {
    const args = await Promise.all(message.args().map((arg) => arg.jsonValue().catch(() => String(arg))));
    opened.console.push({ type: message.type(), args });
  });
  page.on('pageerror', (error) => opened.errors.push(String(error)));
  await installFakeBridge(page, answer);
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto(inject('pageUrl'));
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
      title: 'Vite + Preact + TS',
      lang: 'en',
      icon: '/vite.svg',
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
