import type { Language } from './languages';
import { en } from './tables/en';
import { kTables, type Message, type MessageId, type Table } from './tables';

export type Params = Readonly<Record<string, string | number>>;

// Every text of one language, with its numbers written the way the user's
// locale (language and region) writes them.
export interface Texts {
  readonly language: Language;
  // The BCP 47 tag numbers follow: "es-MX" for Spanish texts with Mexican numbers.
  readonly locale: string;
  // The message with its `{name}` values filled in; a number value is written
  // with the language's digits and separators, and `count` picks the plural form.
  text(id: MessageId, params?: Params): string;
  // A number with exactly `digits` decimals.
  decimal(value: number, digits: number): string;
  // A percentage with two decimals and the language's percent sign, as in "37.26%".
  percent(value: number): string;
}

function pluralForm(message: Message, rules: Intl.PluralRules, count: number | undefined): string {
  if (typeof message === 'string') return message;
  const category = count === undefined ? 'other' : rules.select(count);
  return message[category] ?? message.other;
}

// Where the locale puts the number and the sign: "{}%", "{} %", "%{}".
function percentPattern(locale: string): string {
  const parts = new Intl.NumberFormat(locale, { style: 'percent' }).formatToParts(0);
  let pattern = '';
  let numberPlaced = false;
  for (const part of parts) {
    if (part.type === 'integer' || part.type === 'decimal' || part.type === 'fraction' || part.type === 'group') {
      if (!numberPlaced) pattern += '{}';
      numberPlaced = true;
    } else {
      pattern += part.value;
    }
  }
  return pattern;
}

// The system's tag as Intl takes it ("es_MX.UTF-8" reads as "es-MX"); the
// language itself when the tag is not one Intl knows, or is of another language.
export function numberLocale(tag: string | undefined, language: Language): string {
  if (!tag) return language;
  const cleaned = tag.split(/[.@]/)[0]!.replace(/_/g, '-');
  try {
    const [canonical] = Intl.getCanonicalLocales(cleaned);
    if (!canonical) return language;
    const base = new Intl.Locale(canonical).language;
    return base === new Intl.Locale(language).language ? canonical : language;
  } catch {
    return language;
  }
}

export function textsFor(language: Language, locale: string = language): Texts {
  const table: Table = kTables[language];
  const rules = new Intl.PluralRules(language);
  // Rounded as toFixed rounds, so English reads exactly as the bar's width;
  // Intl's own rounding differs at halves ("1.005").
  const separator = new Intl.NumberFormat(locale).formatToParts(1.5).find((p) => p.type === 'decimal')?.value ?? '.';
  const decimal = (value: number, digits: number) => value.toFixed(digits).replace('.', separator);
  const integers = new Intl.NumberFormat(locale, { maximumFractionDigits: 0, useGrouping: false });
  const pattern = percentPattern(locale);
  return {
    language,
    locale,
    text(id, params = {}) {
      const message = table[id] ?? en[id];
      const count = typeof params['count'] === 'number' ? params['count'] : undefined;
      return pluralForm(message, rules, count).replace(/\{(\w+)\}/g, (whole, name: string) => {
        const value = params[name];
        if (value === undefined) return whole;
        return typeof value === 'number' ? integers.format(value) : value;
      });
    },
    decimal,
    percent: (value) => pattern.replace('{}', decimal(value, 2)),
  };
}

export const kEnglish: Texts = textsFor('en');
