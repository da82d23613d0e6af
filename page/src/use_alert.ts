import { useEffect, useRef } from 'preact/hooks';

// What an alert panel does on top of its markup: the focus on its primary
// button once shown, and Esc doing onEscape. Returns the primary button's ref.
export function useAlert<A>(actions: A, onEscape: (actions: A) => void) {
  const primary = useRef<HTMLButtonElement>(null);
  useEffect(() => primary.current?.focus(), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onEscape(actions);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [actions]);
  return primary;
}
