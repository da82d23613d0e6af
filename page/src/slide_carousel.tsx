import { useTexts } from './i18n/use_texts';
import { useRef, useState } from 'preact/hooks';
import type { Layout, Slide } from './slides';
import { useCarousel } from './use_carousel';
import { useFitText } from './use_fit_text';

// The images only illustrate the slide's own text, so their alternative text is
// empty; the copy at the end of the track is hidden from assistive technology.
function SlideView({ slide, copy, layout }: { slide: Slide; copy: boolean; layout: Layout }) {
  const hidden = copy ? 'true' : undefined;
  const text = useRef<HTMLDivElement>(null);
  useFitText(text, () => text.current?.parentElement, slide.text);
  if (layout === 'banner') {
    return (
      <div class="slide slide--banner" aria-hidden={hidden}>
        <img class="slide__banner-image" src={slide.image} alt="" />
        <div class="slide__overlay">
          <h2 class="slide__title">{slide.title}</h2>
          <p class="slide__caption">{slide.text}</p>
        </div>
      </div>
    );
  }
  return (
    <div class="slide slide--side-by-side" aria-hidden={hidden}>
      <div class="slide__text" ref={text}>
        {slide.text}
      </div>
      <div class="slide__picture">
        <img src={slide.image} alt="" />
      </div>
    </div>
  );
}

// Pauses and resumes the turning. Its name says what a press does; the
// pictures are drawn, so no glyph depends on a font.
function PauseButton({ paused, onToggle }: { paused: boolean; onToggle: () => void }) {
  const texts = useTexts();
  return (
    <button
      type="button"
      class="carousel__pause"
      aria-label={texts.text(paused ? 'carousel.play' : 'carousel.pause')}
      onClick={onToggle}
    >
      <svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true" focusable="false">
        {paused ? <path d="M2 1 L9 5 L2 9 Z" /> : <path d="M2 1 H4 V9 H2 Z M6 1 H8 V9 H6 Z" />}
      </svg>
    </button>
  );
}

// `running` false holds the slide in view; `reducedMotion` also stops it and
// makes every move immediate. While it would turn, the user can pause it.
export function SlideCarousel({
  slides,
  layout,
  running,
  reducedMotion,
}: {
  slides: readonly Slide[];
  layout: Layout;
  running: boolean;
  reducedMotion: boolean;
}) {
  const [paused, setPaused] = useState(false);
  // Only a carousel that turns by itself has anything to pause.
  const turns = running && !reducedMotion;
  const { state, currentDot } = useCarousel(slides.length, turns && !paused);
  const track = slides.length > 0 ? [...slides, slides[0]!] : [];
  return (
    <div class="carousel" data-layout={layout}>
      <div
        class="carousel__track"
        data-index={state.index}
        style={{
          transform: `translateX(-${state.index * 100}%)`,
          transition: state.animate && !reducedMotion ? 'transform 0.5s ease-in-out' : 'none',
        }}
      >
        {track.map((slide, position) => (
          <SlideView key={position} slide={slide} copy={position === slides.length} layout={layout} />
        ))}
      </div>
      <div class="carousel__dots" aria-hidden="true">
        {slides.map((_, dot) => (
          <span key={dot} class={dot === currentDot ? 'carousel__dot carousel__dot--current' : 'carousel__dot'} />
        ))}
      </div>
      {turns && <PauseButton paused={paused} onToggle={() => setPaused((p) => !p)} />}
    </div>
  );
}

export function CarouselLoading() {
  return <div class="carousel carousel--loading">{useTexts().text('carousel.loading')}</div>;
}
