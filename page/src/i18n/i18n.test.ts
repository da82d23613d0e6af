import { describe, expect, it } from 'vitest';
import { failureText } from '../failure_text';
import { phaseLabel, statusFromPayload } from '../install_status';
import { formatPercent } from '../progress';
import { formatBytes, formatTimeLeft } from '../transfer_text';
import { chooseLanguage, kLanguages } from './languages';
import { en } from './tables/en';
import { kTables, type MessageId } from './tables';
import { numberLocale, textsFor } from './texts';

const kIds = Object.keys(en) as MessageId[];

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]!).sort();
}

describe('language tables', () => {
  it('have every key English has, the same placeholders, and a form for each plural category', () => {
    for (const language of kLanguages) {
      const table = kTables[language];
      const categories = new Intl.PluralRules(language).resolvedOptions().pluralCategories;
      for (const id of kIds) {
        const message = table[id];
        expect(message, `case: ${language} ${id}`).toBeDefined();
        const english = placeholders(en[id]);
        const forms = typeof message === 'string' ? [message] : categories.map((c) => message?.[c]);
        for (const form of forms) {
          expect(form, `case: ${language} ${id}`).toBeTypeOf('string');
          expect(placeholders(form ?? ''), `case: ${language} ${id}`).toEqual(english);
        }
      }
      expect(Object.keys(table).filter((id) => !(id in en)), `case: ${language}`).toEqual([]);
    }
  });

  it('fall back to English for a key a table lacks', () => {
    const table = kTables.de as Record<string, unknown>;
    const saved = table['button.quit'];
    delete table['button.quit'];
    try {
      expect(textsFor('de').text('button.quit')).toBe('Quit');
    } finally {
      table['button.quit'] = saved;
    }
  });
});

describe('chooseLanguage', () => {
  it('takes the first preferred language the page has, else English', () => {
    const cases: { preferred: string[]; language: string }[] = [
      { preferred: [], language: 'en' },
      { preferred: ['en-US'], language: 'en' },
      { preferred: ['zh-Hans-CN', 'en'], language: 'zh-Hans' },
      { preferred: ['zh-CN'], language: 'zh-Hans' },
      { preferred: ['zh-SG'], language: 'zh-Hans' },
      { preferred: ['zh'], language: 'zh-Hans' },
      { preferred: ['zh-TW'], language: 'zh-Hant' },
      { preferred: ['zh-HK'], language: 'zh-Hant' },
      { preferred: ['zh-Hant'], language: 'zh-Hant' },
      { preferred: ['zh-Hant-CN'], language: 'zh-Hant' },
      { preferred: ['zh-Hans-HK'], language: 'zh-Hans' },
      { preferred: ['zh_TW'], language: 'zh-Hant' },
      { preferred: ['pt-PT'], language: 'pt-BR' },
      { preferred: ['pt'], language: 'pt-BR' },
      { preferred: ['de-AT', 'fr'], language: 'de' },
      { preferred: ['nl-NL', 'fr-CA', 'en'], language: 'fr' },
      { preferred: ['nl', 'sv'], language: 'en' },
      { preferred: ['ja-JP'], language: 'ja' },
      { preferred: ['ko-KR'], language: 'ko' },
      { preferred: ['es-419'], language: 'es' },
      { preferred: ['RU'], language: 'ru' },
      { preferred: ['sr-Latn-RS', 'ru'], language: 'ru' },
      { preferred: ['', 'x-klingon', 'en-GB', 'de'], language: 'en' },
    ];
    for (const c of cases) expect(chooseLanguage(c.preferred), `case: ${c.preferred.join(',')}`).toBe(c.language);
  });
});

describe('texts', () => {
  it('write numbers, sizes, times and plurals the way each language does', () => {
    const cases: { language: (typeof kLanguages)[number]; percent: string; size: string; bytes: string; time: string }[] = [
      { language: 'en', percent: '37.26%', size: '12.4 MB', bytes: '1 bytes', time: 'about 3 min left' },
      { language: 'de', percent: '37,26 %', size: '12,4 MB', bytes: '1 Byte', time: 'noch etwa 3 min' },
      { language: 'fr', percent: '37,26 %', size: '12,4 Mo', bytes: '1 octet', time: 'environ 3 min restantes' },
      { language: 'ru', percent: '37,26 %', size: '12,4 МБ', bytes: '1 байт', time: 'осталось около 3 мин' },
      { language: 'es', percent: '37,26 %', size: '12,4 MB', bytes: '1 byte', time: 'quedan unos 3 min' },
      { language: 'pt-BR', percent: '37,26%', size: '12,4 MB', bytes: '1 byte', time: 'faltam cerca de 3 min' },
      { language: 'ja', percent: '37.26%', size: '12.4 MB', bytes: '1 バイト', time: '残り約 3 分' },
      { language: 'zh-Hans', percent: '37.26%', size: '12.4 MB', bytes: '1 字节', time: '还剩约 3 分钟' },
    ];
    for (const c of cases) {
      const texts = textsFor(c.language);
      // Intl writes some spaces as no-break spaces; compare them as spaces.
      const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');
      expect(plain(texts.percent(37.256)), `case: ${c.language}`).toBe(c.percent);
      expect(plain(formatBytes(12_400_000, texts)), `case: ${c.language}`).toBe(c.size);
      expect(formatBytes(1, texts), `case: ${c.language}`).toBe(c.bytes);
      expect(formatTimeLeft(150, texts), `case: ${c.language}`).toBe(c.time);
    }
    const russian = textsFor('ru');
    expect([1, 3, 5, 21, 22, 25].map((n) => formatBytes(n, russian))).toEqual([
      '1 байт',
      '3 байта',
      '5 байт',
      '21 байт',
      '22 байта',
      '25 байт',
    ]);
    expect([60, 120].map((s) => formatTimeLeft(s, textsFor('es')))).toEqual([
      'queda alrededor de 1 min',
      'quedan unos 2 min',
    ]);
  });

  it('keep the English percentage exactly as the bar writes its width', () => {
    const english = textsFor('en');
    for (const value of [0, 0.005, 0.125, 1.005, 12.345, 37.256, 99.995, 100]) {
      expect(english.percent(value), `case: ${value}`).toBe(formatPercent(value));
    }
  });

  it('fill in the phase label and the failure text in the language', () => {
    const status = statusFromPayload({
      phase: 'retrying',
      retry: { attempt: 2, max_attempts: 5, seconds_left: 10 },
    })!;
    expect(phaseLabel(status, textsFor('zh-Hans'))).toBe('连接已断开，10 秒后重试（第 2/5 次）');
    expect(phaseLabel(status, textsFor('ru'))).toBe('Нет соединения, повтор через 10 с (попытка 2 из 5)');
    const space = { kind: 'space', needed_bytes: 480_000_000, free_bytes: 120_000_000, repeated: false } as const;
    expect(failureText(space, textsFor('de')).help).toBe(
      'Vantel benötigt 480 MB, frei sind 120 MB. Geben Sie Speicherplatz frei und versuchen Sie es erneut.',
    );
    // A name that did not resolve, and a break part-way, say so in every language's own words.
    const retrying = (reason: string) =>
      statusFromPayload({ phase: 'retrying', retry: { attempt: 2, max_attempts: 5, seconds_left: 10, reason } })!;
    expect(phaseLabel(retrying('name_lookup'), textsFor('ja'))).toBe(
      'Vantel のサーバーのアドレスが見つかりません。10 秒後に再試行します',
    );
    expect(phaseLabel(retrying('break'), textsFor('de'))).toBe('Neue Verbindung in 10 s …');
    expect(phaseLabel(retrying('break'), textsFor('en'))).toBe('Reconnecting in 10 s…');
  });

  it('write numbers for the locale and texts for the language', () => {
    const cases = [
      { tag: 'es-MX', language: 'es', locale: 'es-MX', percent: '15.36%' },
      { tag: 'es_ES.UTF-8', language: 'es', locale: 'es-ES', percent: '15,36 %' },
      { tag: 'de-CH', language: 'de', locale: 'de-CH', percent: '15.36%' },
      { tag: 'en-DE', language: 'en', locale: 'en-DE', percent: '15,36 %' },
      { tag: 'fr-CA', language: 'fr', locale: 'fr-CA', percent: '15,36 %' },
      { tag: 'not a tag', language: 'en', locale: 'en', percent: '15.36%' },
    ] as const;
    for (const c of cases) {
      const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, ' ');
      const locale = numberLocale(c.tag, c.language);
      expect(locale, `case: ${c.tag}`).toBe(c.locale);
      expect(plain(textsFor(c.language, locale).percent(15.36)), `case: ${c.tag}`).toBe(c.percent);
    }
  });
});
