import type { Language } from './languages';
import { en } from './tables/en';
import { kTables, type Message, type MessageId, type Table } from './tables';

export type Params = Readonly<Record<string, string | number>>;

// Every text of one language, with its numbers written the way the language writes them.
export interface Texts {
  readonly language: Language;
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

// Where the language puts the number and the sign: "{}%", "{} %", "%{}".
function percentPattern(language: Language): string {
  const parts = new Intl.NumberFormat(language, { style: 'percent' }).formatToParts(0);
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

export function textsFor(language: Language): Texts {
  const table: Table = kTables[language];
  const rules = new Intl.PluralRules(language);
  // Rounded as toFixed rounds, so English reads exactly as the bar's width;
  // Intl's own rounding differs at halves ("1.005").
  const separator = new Intl.NumberFormat(language).formatToParts(1.5).find((p) => p.type === 'decimal')?.value ?? '.';
  const decimal = (value: number, digits: number) => value.toFixed(digits).replace('.', separator);
  const integers = new Intl.NumberFormat(language, { maximumFractionDigits: 0, useGrouping: false });
  const pattern = percentPattern(language);
  return {
    language,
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
