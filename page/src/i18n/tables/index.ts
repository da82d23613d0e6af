import type { Language } from '../languages';
import { de } from './de';
import { en } from './en';
import { es } from './es';
import { fr } from './fr';
import { ja } from './ja';
import { ko } from './ko';
import { ptBR } from './pt-BR';
import { ru } from './ru';
import { zhHans } from './zh-Hans';
import { zhHant } from './zh-Hant';

export type MessageId = keyof typeof en;

// One form per plural category the language has; `other` is always there.
export type Plural = { readonly other: string } & { readonly [category in Intl.LDMLPluralRule]?: string };
export type Message = string | Plural;

// A key that a table lacks falls back to English.
export type Table = { readonly [id in MessageId]?: Message };

export const kTables: Readonly<Record<Language, Table>> = {
  en,
  'zh-Hans': zhHans,
  'zh-Hant': zhHant,
  ja,
  ko,
  es,
  fr,
  de,
  'pt-BR': ptBR,
  ru,
};
