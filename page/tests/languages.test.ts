// Every language in the fixed window: each phase of the progress panel, the
// retry countdown and every failure view, at 100 % and 150 % text size (the
// phases at 200 % too, the failure views at 200 % in three languages), with
// nothing cut, spilled or outside the window. One page per language; the
// states are sent through the fake bridge and measured inside the page.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { kLanguages } from '../src/i18n/languages';
import { kFailureKinds } from '../src/install_status';
import { launchChromium, screenshot, type Browser } from './support/chromium';
import { installFakeBridge } from './support/fake_bridge';

let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

const kMB = 1_000_000;

function status(phase: string, more: Record<string, unknown> = {}) {
  return { phase, percent: 0, bytes: 0, total: null, retry: null, failure: null, ...more };
}

const kStates: { name: string; status: unknown }[] = [
  { name: 'checking', status: status('checking') },
  { name: 'downloading', status: status('downloading', { percent: 25.83, bytes: 12.4 * kMB, total: 480 * kMB }) },
  {
    name: 'retrying',
    status: status('retrying', {
      percent: 41.67,
      bytes: 200 * kMB,
      total: 480 * kMB,
      retry: { attempt: 10, max_attempts: 10, seconds_left: 59, resume_from: 200 * kMB },
    }),
  },
  {
    name: 'retrying server',
    status: status('retrying', {
      percent: 41.67,
      bytes: 200 * kMB,
      total: 480 * kMB,
      retry: { kind: 'server', attempt: 10, max_attempts: 10, seconds_left: 59, resume_from: 200 * kMB },
    }),
  },
  { name: 'verifying', status: status('verifying', { percent: 100 }) },
  { name: 'installing', status: status('installing', { percent: 100 }) },
  { name: 'waiting_for_password', status: status('waiting_for_password', { percent: 100 }) },
  { name: 'opening', status: status('opening', { percent: 100 }) },
  { name: 'app_running', status: status('app_running', { percent: 100 }) },
  ...kFailureKinds.map((kind) => ({
    name: `failed ${kind}`,
    status: status('failed', { failure: { kind, needed_bytes: 480 * kMB, free_bytes: 120 * kMB } }),
  })),
];

// A system language for each of the page's languages.
const kSystemLanguage: Record<(typeof kLanguages)[number], string> = {
  en: 'en-US',
  'zh-Hans': 'zh-Hans-CN',
  'zh-Hant': 'zh-Hant-TW',
  ja: 'ja-JP',
  ko: 'ko-KR',
  es: 'es-ES',
  fr: 'fr-FR',
  de: 'de-DE',
  'pt-BR': 'pt-BR',
  ru: 'ru-RU',
};

async function open(
  language: string,
  channel = 'default',
  colorScheme: 'light' | 'dark' = 'light',
): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // Reduced motion holds the carousel on its first slide and the bar without transitions.
  await page.emulateMedia({ reducedMotion: 'reduce', colorScheme });
  await installFakeBridge(page, {
    channel: {
      kind: 'answer',
      value: { channel, name: 'N', download_url: 'https://vantel.example/download', languages: [language, 'en'] },
    },
  });
  await page.goto(inject('pageUrl'));
  await page.locator('.carousel__track').waitFor();
  await page.evaluate(() => document.fonts.ready);
  return { page, errors };
}

// Text size as the system's text zoom sets it: every font size and line height
// of the page's style sheet times `factor`; boxes keep their sizes.
async function setTextSize(page: Page, factor: number) {
  await page.evaluate((f) => {
    const saved = window as unknown as { textSizes?: Map<CSSStyleDeclaration, [string, string]> };
    const originals = (saved.textSizes ??= new Map());
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (!(rule instanceof CSSStyleRule)) continue;
        const style = rule.style;
        if (!originals.has(style)) originals.set(style, [style.fontSize, style.lineHeight]);
        const [size, height] = originals.get(style)!;
        const scaled = (value: string) => (value.endsWith('px') ? `${parseFloat(value) * f}px` : value);
        if (size) style.fontSize = scaled(size);
        if (height) style.lineHeight = scaled(height);
      }
    }
  }, factor);
}

// Sends each state and lists every text box that is cut, spills out of its
// box or leaves the window.
async function problemsInEachState(page: Page, states: typeof kStates): Promise<string[]> {
  return page.evaluate(async (list) => {
    const found: string[] = [];
    const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const within = (inner: DOMRect, outer: DOMRect) =>
      inner.left >= outer.left - 0.5 &&
      inner.top >= outer.top - 0.5 &&
      inner.right <= outer.right + 0.5 &&
      inner.bottom <= outer.bottom + 0.5;
    const window_ = new DOMRect(0, 0, 640, 444);
    for (const { name, status } of list) {
      window.__fakeShell!.emit('install_status', status);
      await frame();
      const root = document.scrollingElement!;
      if (root.scrollWidth > 640 || root.scrollHeight > 444) {
        found.push(`${name}: page scrolls ${root.scrollWidth} x ${root.scrollHeight}`);
      }
      for (const el of document.querySelectorAll<HTMLElement>('.progress, .progress *, .failure, .failure *')) {
        const r = el.getBoundingClientRect();
        if (r.width === 0 && r.height === 0) continue;
        const what = `${name}: ${el.className || el.tagName} "${el.textContent?.slice(0, 40)}"`;
        if (!within(r, window_)) found.push(`${what} outside the window: ${JSON.stringify(r)}`);
        if (el.scrollWidth > el.clientWidth + 0.5 || el.scrollHeight > el.clientHeight + 0.5) {
          found.push(`${what} cut: ${el.scrollWidth} x ${el.scrollHeight} in ${el.clientWidth} x ${el.clientHeight}`);
        }
        // A text's lines stay inside its own box (a button's label inside the button).
        if (el.childElementCount === 0 && el.textContent) {
          const range = document.createRange();
          range.selectNodeContents(el);
          if (!within(range.getBoundingClientRect(), r)) found.push(`${what} spills out of its box`);
        }
      }
      // The carousel keeps some height, unless it gives way to a failure; each
      // slide's text stays within its slide.
      const carousel = document.querySelector('.carousel')!.getBoundingClientRect();
      if (carousel.height < 100 && !document.querySelector('.failure')) {
        found.push(`${name}: carousel squeezed to ${carousel.height}`);
      }
      for (const text of document.querySelectorAll<HTMLElement>('.slide__text, .slide__overlay')) {
        const slide = text.closest('.slide')!.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(text);
        const lines = range.getBoundingClientRect();
        if (!within(lines, slide) || text.scrollWidth > text.clientWidth + 0.5) {
          found.push(`${name}: slide text "${text.textContent?.slice(0, 30)}" leaves its slide`);
        }
      }
    }
    return found;
  }, states);
}

describe('every language in the 640 x 444 window', () => {
  it('fits each phase, the retry countdown and every failure view at 100 % and 150 % text size, and each phase at 200 %', async () => {
    // Every language's problems at once, so one run shows all that needs mending.
    const problems: Record<string, string[]> = {};
    for (const language of kLanguages) {
      const { page, errors } = await open(kSystemLanguage[language]);
      expect(await page.evaluate(() => document.documentElement.lang), `case: ${language}`).toBe(language);
      for (const factor of [1, 1.5, 2]) {
        await setTextSize(page, factor);
        // At 200 % a failure view may scroll; the test after this one holds it to that.
        const states = factor < 2 ? kStates : kStates.filter((s) => !s.name.startsWith('failed '));
        const found = await problemsInEachState(page, states);
        if (found.length > 0) problems[`${language} at ${factor * 100} %`] = found;
      }
      expect(errors, `case: ${language}`).toEqual([]);
      await page.close();
    }
    expect(problems).toEqual({});
  });

  it('fits the banner slides in every language, up to 200 % text', async () => {
    const problems: Record<string, string[]> = {};
    for (const language of kLanguages) {
      const { page, errors } = await open(kSystemLanguage[language], 'facebook');
      for (const factor of [1, 1.5, 2]) {
        await setTextSize(page, factor);
        const found = await problemsInEachState(page, [kStates[1]!]);
        if (found.length > 0) problems[`${language} at ${factor * 100} %`] = found;
      }
      expect(errors, `case: ${language}`).toEqual([]);
      await page.close();
    }
    expect(problems).toEqual({});
  });

  // At 200 % the failure panel may outgrow the window: the carousel gives way,
  // then the panel scrolls, but it never leaves the window and every button
  // can be reached, its label inside it.
  it('keeps every failure view inside the window at 200 % text, light and dark, in English, Japanese and German', async () => {
    const problems: Record<string, string[]> = {};
    const failures = kStates.filter((s) => s.name.startsWith('failed '));
    for (const language of ['en', 'ja', 'de'] as const) {
      for (const colorScheme of ['light', 'dark'] as const) {
        const { page, errors } = await open(kSystemLanguage[language], 'default', colorScheme);
        await setTextSize(page, 2);
        const found = await page.evaluate(async (list) => {
          const out: string[] = [];
          const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          for (const { name, status } of list) {
            window.__fakeShell!.emit('install_status', status);
            await frame();
            const root = document.scrollingElement!;
            if (root.scrollWidth > 640 || root.scrollHeight > 444) out.push(`${name}: page scrolls`);
            const panel = document.querySelector<HTMLElement>('.failure')!;
            const p = panel.getBoundingClientRect();
            if (p.top < -0.5 || p.bottom > 444.5 || p.left < -0.5 || p.right > 640.5) {
              out.push(`${name}: panel outside the window ${JSON.stringify(p)}`);
            }
            if (panel.scrollWidth > panel.clientWidth + 0.5) out.push(`${name}: panel wider than the window`);
            for (const button of panel.querySelectorAll<HTMLElement>('button')) {
              button.scrollIntoView({ block: 'nearest' });
              const b = button.getBoundingClientRect();
              if (b.top < p.top - 0.5 || b.bottom > p.bottom + 0.5) out.push(`${name}: "${button.textContent}" out of reach`);
              const range = document.createRange();
              range.selectNodeContents(button);
              const t = range.getBoundingClientRect();
              if (t.left < b.left - 0.5 || t.right > b.right + 0.5 || t.top < b.top - 0.5 || t.bottom > b.bottom + 0.5) {
                out.push(`${name}: "${button.textContent}" spills out of its button`);
              }
            }
            panel.scrollTop = 0;
          }
          return out;
        }, failures);
        if (found.length > 0) problems[`${language} ${colorScheme}`] = found;
        await problemsInEachState(page, [failures.find((s) => s.name === 'failed signature')!]);
        await screenshot(page, `language-${language}-${colorScheme}-failed-text-200`);
        expect(errors, `case: ${language} ${colorScheme}`).toEqual([]);
        await page.close();
      }
    }
    expect(problems).toEqual({});
  });

  it('shows the progress view and a failure view in Chinese, Japanese, German and Russian', async () => {
    for (const language of ['zh-Hans', 'ja', 'de', 'ru'] as const) {
      const { page } = await open(kSystemLanguage[language]);
      await problemsInEachState(page, [kStates[1]!]);
      await screenshot(page, `language-${language}-downloading`);
      await problemsInEachState(page, [kStates.find((s) => s.name === 'failed space')!]);
      await screenshot(page, `language-${language}-failed`);
      await page.close();
    }
  });
});
