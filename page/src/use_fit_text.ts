import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';

// The smallest the text may become, as a share of its style sheet size.
const kSmallestShare = 0.3;

// Makes the element's text smaller, a pixel at a time and keeping its line
// spacing, until no word runs past its width and its lines fit the height of
// `bounds`; again whenever either changes size (another language, a larger
// system text size, a taller panel below the slides).
export function useFitText(ref: RefObject<HTMLElement>, bounds: () => HTMLElement | null | undefined, text: string) {
  useLayoutEffect(() => {
    const element = ref.current;
    const outer = bounds();
    if (!element || !outer) return;
    const fit = () => {
      element.style.fontSize = '';
      element.style.lineHeight = '';
      const style = getComputedStyle(element);
      const size = parseFloat(style.fontSize);
      const spacing = parseFloat(style.lineHeight) / size;
      const fits = () => element.scrollWidth <= element.clientWidth && element.offsetHeight <= outer.clientHeight;
      for (let next = size; !fits() && next > size * kSmallestShare; ) {
        next -= 1;
        element.style.fontSize = `${next}px`;
        if (spacing) element.style.lineHeight = `${next * spacing}px`;
      }
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    observer.observe(outer);
    return () => observer.disconnect();
  }, [text]);
}
