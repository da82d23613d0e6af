import { useEffect, useRef, useState } from 'preact/hooks';
import { Carousel, currentDot, type CarouselState } from './carousel';

// Turns the carousel while the calling component is mounted and `running`;
// the timer starts with the first render and restarts when the number of
// slides changes or the carousel runs again.
export function useCarousel(
  slideCount: number,
  running: boolean,
): { state: CarouselState; currentDot: number | undefined } {
  const [state, setState] = useState<CarouselState>({ index: 0, animate: true });
  const machine = useRef<Carousel | null>(null);
  machine.current ??= new Carousel(setState);
  useEffect(() => {
    const carousel = machine.current!;
    if (running) carousel.run(slideCount);
    else carousel.hold(slideCount);
  }, [slideCount, running]);
  useEffect(() => () => machine.current!.stop(), []);
  return { state, currentDot: currentDot(state, slideCount) };
}
