import { useEffect, useRef, useState } from 'preact/hooks';
import { Carousel, currentDot, type CarouselState } from './carousel';

// Turns the carousel while the calling component is mounted; the timer starts
// with the first render and restarts when the number of slides changes.
export function useCarousel(slideCount: number): { state: CarouselState; currentDot: number | undefined } {
  const [state, setState] = useState<CarouselState>({ index: 0, animate: true });
  const machine = useRef<Carousel | null>(null);
  machine.current ??= new Carousel(setState);
  useEffect(() => {
    const carousel = machine.current!;
    carousel.run(slideCount);
    return () => carousel.stop();
  }, [slideCount]);
  return { state, currentDot: currentDot(state, slideCount) };
}
