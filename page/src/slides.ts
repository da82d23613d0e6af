export interface Slide {
  readonly title?: string;
  readonly text: string;
  readonly image: string;
}

// "banner" shows each image across the whole area with its title over it;
// "side-by-side" puts the text left of a smaller picture.
export type Layout = 'side-by-side' | 'banner';

export const kDefaultChannel = 'default';

const kDefaultSlides: readonly Slide[] = [
  { text: 'Download video & audio from multi-platform', image: '/install-pic1.png' },
  { text: 'Download high quality video & audio', image: '/install-pic2.png' },
  { text: 'Get clear overview and transcription in 1 click', image: '/install-pic3.png' },
];

const kBannerSlides: readonly Slide[] = [
  {
    title: 'Vantel Grab',
    text: 'Save video and audio from 1,000+ sites in up to 8K, in one click.',
    image: '/install-pic-ytd-1.png',
  },
  {
    title: 'Vantel Brief',
    text: 'Turn an hour-long video into a clear overview with key points.',
    image: '/install-pic-ytd-2.png',
  },
  {
    title: 'Vantel Scribe',
    text: 'Accurate, time-stamped transcripts in 40+ languages, ready to export.',
    image: '/install-pic-ytd-3.png',
  },
];

// A Map, so that a channel named like an Object member ("constructor") has no set.
const kSlideSets: ReadonlyMap<string, readonly Slide[]> = new Map([
  [kDefaultChannel, kDefaultSlides],
  ['ytd', kDefaultSlides],
  ['facebook', kBannerSlides],
]);

export function slidesForChannel(channel: string): readonly Slide[] {
  return kSlideSets.get(channel) ?? kDefaultSlides;
}

export function layoutForChannel(channel: string): Layout {
  return channel === 'facebook' ? 'banner' : 'side-by-side';
}
