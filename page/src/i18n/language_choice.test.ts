import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { chooseLanguage } from './languages';

// The native menus choose their language from the same cases (shell/menu_titles).
interface Case {
  name: string;
  preferred: string[];
  language: string;
}
const kCases = JSON.parse(readFileSync(new URL('./language_choice_cases.json', import.meta.url), 'utf8')) as Case[];

describe('the language choice shared with the native menus', () => {
  it('picks the first preferred language the page has, else English', () => {
    for (const c of kCases) expect(chooseLanguage(c.preferred), `case: ${c.name}`).toBe(c.language);
  });
});
