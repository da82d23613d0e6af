// The carousel's clock, without any DOM. The track holds the n slides and a
// copy of the first one at position n: the last slide slides on to the copy,
// then the track jumps back to position 0 without animation, so the first
// slide never comes back by sliding backwards across the others.

export const kStepMs = 3000;
export const kSettleMs = 500;

export interface CarouselState {
  readonly index: number;
  // Whether the move to `index` is animated.
  readonly animate: boolean;
}

// The dot of the slide in view; none while the copy is in view.
export function currentDot(state: CarouselState, slideCount: number): number | undefined {
  return state.index < slideCount ? state.index : undefined;
}

export class Carousel {
  #state: CarouselState = { index: 0, animate: true };
  #count = 0;
  #step: ReturnType<typeof setInterval> | undefined;
  #settle: ReturnType<typeof setTimeout> | undefined;
  readonly #onChange: (state: CarouselState) => void;

  constructor(onChange: (state: CarouselState) => void) {
    this.#onChange = onChange;
  }

  get state(): CarouselState {
    return this.#state;
  }

  // (Re)starts the timer for `slideCount` real slides.
  run(slideCount: number): void {
    this.hold(slideCount);
    this.#step = setInterval(() => this.#advance(), kStepMs);
  }

  // Stops turning with a real slide in view: from the copy (or a position past
  // a shorter set) the track jumps back at once, since its pending jump is gone.
  hold(slideCount: number): void {
    this.stop();
    this.#count = slideCount;
    if (this.#state.index >= slideCount && this.#state.index !== 0) this.#set({ index: 0, animate: false });
  }

  // Must be called when the carousel goes away; no callback follows it.
  stop(): void {
    clearInterval(this.#step);
    clearTimeout(this.#settle);
    this.#step = undefined;
    this.#settle = undefined;
  }

  #advance(): void {
    const index = (this.#state.index + 1) % (this.#count + 1);
    this.#set({ index, animate: true });
    if (index === this.#count && index !== 0) {
      this.#settle = setTimeout(() => {
        this.#settle = undefined;
        this.#set({ index: 0, animate: false });
      }, kSettleMs);
    }
  }

  #set(state: CarouselState): void {
    this.#state = state;
    this.#onChange(state);
  }
}
