import type { Bridge } from './bridge';
import { chooseLanguageTag, kFallbackLanguage, type Language } from './i18n/languages';
import { numberLocale, textsFor } from './i18n/texts';
import { kGetChannelInfo } from './protocol';
import { kDefaultChannel, layoutForChannel, slidesForChannel, type Layout, type Slide } from './slides';

export interface ChannelView {
  readonly channel: string;
  readonly slides: readonly Slide[];
  readonly layout: Layout;
  // The channel's manual download page; "" when none is known.
  readonly downloadUrl: string;
  // The first of the system's preferred languages that the page speaks.
  readonly language: Language;
  // Its full tag, for numbers and sizes ("es-MX"); the language when none.
  readonly locale: string;
}

export type ConsoleLike = Pick<Console, 'log' | 'error'>;

function viewOf(
  channel: string,
  downloadUrl = '',
  language: Language = kFallbackLanguage,
  locale: string = language,
): ChannelView {
  const slides = slidesForChannel(channel, textsFor(language, locale));
  return { channel, slides, layout: layoutForChannel(channel), downloadUrl, language, locale };
}

// Any answer member that is not a text reads as "".
function textMember(answer: unknown, name: 'channel' | 'download_url'): string {
  if (typeof answer !== 'object' || answer === null) return '';
  const value = (answer as Record<string, unknown>)[name];
  return typeof value === 'string' ? value : '';
}

// The system's preferred languages as the native side lists them; the web
// view's own list follows the shell's localizations, not the user's.
function languagesOf(answer: unknown): string[] {
  if (typeof answer !== 'object' || answer === null) return [];
  const value = (answer as Record<string, unknown>)['languages'];
  return Array.isArray(value) ? value.filter((tag): tag is string => typeof tag === 'string') : [];
}

// Only a web address is offered as the manual download.
function webAddress(text: string): string {
  return /^https?:\/\//i.test(text) ? text : '';
}

// Asks the native side for the channel once. Never rejects: a failed call
// shows the default slides, so the page always leaves its loading form.
export async function loadChannel(bridge: Bridge, log: ConsoleLike = console): Promise<ChannelView> {
  let answer: unknown;
  try {
    answer = await bridge.invoke(kGetChannelInfo);
  } catch (error) {
    log.error('Failed to fetch channel info:', error);
    return viewOf(kDefaultChannel);
  }
  log.log('Channel info:', answer);
  const { language, tag } = chooseLanguageTag(languagesOf(answer));
  return viewOf(
    textMember(answer, 'channel'),
    webAddress(textMember(answer, 'download_url')),
    language,
    numberLocale(tag, language),
  );
}
