import { useTexts } from './i18n/use_texts';
import { useRef } from 'preact/hooks';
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

// `running` false holds the slide in view; `reducedMotion` also stops it and
// makes every move immediate.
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
  const { state, currentDot } = useCarousel(slides.length, running && !reducedMotion);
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
    </div>
  );
}

export function CarouselLoading() {
  return <div class="carousel carousel--loading">{useTexts().text('carousel.loading')}</div>;
}
