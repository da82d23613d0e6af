import { useEffect, useRef } from 'preact/hooks';
import { failureText } from './failure_text';
import { useTexts } from './i18n/use_texts';
import type { Failure } from './install_status';

export interface FailureActions {
  tryAgain(): void;
  // Absent when the channel names no website address.
  openWebsite?: () => void;
  quit(): void;
}

// Takes the place of the progress panel once the install has failed. It is an
// alert, so it is announced, and it puts the focus on "Try again".
export function FailureView({ failure, busy, actions }: { failure: Failure; busy: boolean; actions: FailureActions }) {
  const texts = useTexts();
  const text = failureText(failure, texts);
  const tryAgain = useRef<HTMLButtonElement>(null);
  useEffect(() => tryAgain.current?.focus(), []);
  return (
    <div class="failure" role="alert">
      <p class="failure__headline">{text.headline}</p>
      <p class="failure__help">{text.help}</p>
      <div class="failure__actions">
        {/* aria-disabled rather than disabled, so the button keeps the focus. */}
        <button
          ref={tryAgain}
          type="button"
          class="button button--primary"
          aria-disabled={busy ? 'true' : undefined}
          onClick={() => {
            if (!busy) actions.tryAgain();
          }}
        >
          {texts.text('button.try_again')}
        </button>
        {actions.openWebsite && (
          <button type="button" class="button" onClick={actions.openWebsite}>
            {texts.text('button.download_from_website')}
          </button>
        )}
        <button type="button" class="button" onClick={actions.quit}>
          {texts.text('button.quit')}
        </button>
      </div>
    </div>
  );
}
