import type { MessageId } from './i18n/tables';
import { kEnglish, type Texts } from './i18n/texts';

export interface Slide {
  readonly title?: string;
  readonly text: string;
  readonly image: string;
}

// A slide before its text is put in the page's language; titles are product names.
interface SlideSource {
  readonly title?: string;
  readonly text: MessageId;
  readonly image: string;
}

// "banner" shows each image across the whole area with its title over it;
// "side-by-side" puts the text left of a smaller picture.
export type Layout = 'side-by-side' | 'banner';

export const kDefaultChannel = 'default';

const kDefaultSlides: readonly SlideSource[] = [
  { text: 'slide.default.1', image: '/install-pic1.png' },
  { text: 'slide.default.2', image: '/install-pic2.png' },
  { text: 'slide.default.3', image: '/install-pic3.png' },
];

const kBannerSlides: readonly SlideSource[] = [
  { title: 'Vantel Grab', text: 'slide.banner.1', image: '/install-pic-ytd-1.png' },
  { title: 'Vantel Brief', text: 'slide.banner.2', image: '/install-pic-ytd-2.png' },
  { title: 'Vantel Scribe', text: 'slide.banner.3', image: '/install-pic-ytd-3.png' },
];

// A Map, so that a channel named like an Object member ("constructor") has no set.
const kSlideSets: ReadonlyMap<string, readonly SlideSource[]> = new Map([
  [kDefaultChannel, kDefaultSlides],
  ['ytd', kDefaultSlides],
  ['facebook', kBannerSlides],
]);

export function slidesForChannel(channel: string, texts: Texts = kEnglish): readonly Slide[] {
  return (kSlideSets.get(channel) ?? kDefaultSlides).map((slide) => ({ ...slide, text: texts.text(slide.text) }));
}

export function layoutForChannel(channel: string): Layout {
  return channel === 'facebook' ? 'banner' : 'side-by-side';
}
