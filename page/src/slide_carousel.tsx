import type { Layout, Slide } from './slides';
import { useCarousel } from './use_carousel';

function SlideView({ slide, position, layout }: { slide: Slide; position: number; layout: Layout }) {
  const alt = `Slide ${position}`;
  if (layout === 'banner') {
    return (
      <div class="slide slide--banner">
        <img class="slide__banner-image" src={slide.image} alt={alt} />
        <div class="slide__overlay">
          <h2 class="slide__title">{slide.title}</h2>
          <p class="slide__caption">{slide.text}</p>
        </div>
      </div>
    );
  }
  return (
    <div class="slide slide--side-by-side">
      <div class="slide__text">{slide.text}</div>
      <div class="slide__picture">
        <img src={slide.image} alt={alt} />
      </div>
    </div>
  );
}

export function SlideCarousel({ slides, layout }: { slides: readonly Slide[]; layout: Layout }) {
  const { state, currentDot } = useCarousel(slides.length);
  const track = slides.length > 0 ? [...slides, slides[0]!] : [];
  return (
    <div class="carousel" data-layout={layout}>
      <div
        class="carousel__track"
        data-index={state.index}
        style={{
          transform: `translateX(-${state.index * 100}%)`,
          transition: state.animate ? 'transform 0.5s ease-in-out' : 'none',
        }}
      >
        {track.map((slide, position) => (
          <SlideView key={position} slide={slide} position={position} layout={layout} />
        ))}
      </div>
      <div class="carousel__dots">
        {slides.map((_, dot) => (
          <span key={dot} class={dot === currentDot ? 'carousel__dot carousel__dot--current' : 'carousel__dot'} />
        ))}
      </div>
    </div>
  );
}

export function CarouselLoading() {
  return <div class="carousel carousel--loading">Loading...</div>;
}
