// The languages the page speaks and how the system's preferred list picks one.

export const kLanguages = ['en', 'zh-Hans', 'zh-Hant', 'ja', 'ko', 'es', 'fr', 'de', 'pt-BR', 'ru'] as const;

export type Language = (typeof kLanguages)[number];

export const kFallbackLanguage: Language = 'en';

// Chinese in Taiwan, Hong Kong and Macau is written in traditional characters.
const kTraditionalRegions = new Set(['tw', 'hk', 'mo']);

// The language a BCP 47 tag (or a POSIX-style one with "_") asks for, if the page has it.
function languageOf(tag: string): Language | undefined {
  const [primary = '', ...rest] = tag.toLowerCase().split(/[-_]/);
  switch (primary) {
    case 'zh': {
      if (rest.includes('hant')) return 'zh-Hant';
      if (rest.includes('hans')) return 'zh-Hans';
      return rest.some((subtag) => kTraditionalRegions.has(subtag)) ? 'zh-Hant' : 'zh-Hans';
    }
    // Brazilian Portuguese is the nearest the page has for every other Portuguese.
    case 'pt':
      return 'pt-BR';
    default:
      return kLanguages.find((language) => language === primary);
  }
}

// The first of the user's preferred languages that the page has, else English.
export function chooseLanguage(preferred: readonly string[]): Language {
  return chooseLanguageTag(preferred).language;
}

// The same choice, with the preferred tag that made it (its region sets the
// numbers); no tag when English was taken for want of another.
export function chooseLanguageTag(preferred: readonly string[]): { language: Language; tag?: string } {
  for (const tag of preferred) {
    const language = languageOf(tag);
    if (language) return { language, tag };
  }
  return { language: kFallbackLanguage };
}
