import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { kEnglish, type Texts } from './texts';

// The texts of the language the page speaks; English until the channel answer names another.
export const TextsContext = createContext<Texts>(kEnglish);

export function useTexts(): Texts {
  return useContext(TextsContext);
}
