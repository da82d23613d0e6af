import { failureText } from './failure_text';
import type { Texts } from './i18n/texts';
import { useTexts } from './i18n/use_texts';
import type { Failure } from './install_status';
import { useAlert } from './use_alert';

export interface FailureActions {
  tryAgain(): void;
  // Absent when the channel names no website address.
  openWebsite?: () => void;
  // Opens the installed application again, after a failed launch.
  openApp(): void;
  // Installs again, the copy behind the system's administrator password.
  installWithPassword(): void;
  // Shows the installed application in the Finder, once opening failed again.
  showApp(): void;
  quit(): void;
}

interface Action {
  readonly label: string;
  run(): void;
  // Refused while the native side has not answered the last press.
  readonly waits?: boolean;
}

// The buttons of a failure, the primary one first.
function actionsFor(failure: Failure, actions: FailureActions, texts: Texts): Action[] {
  const quit: Action = { label: texts.text('button.quit'), run: actions.quit };
  const website: Action[] = actions.openWebsite
    ? [{ label: texts.text('button.download_from_website'), run: actions.openWebsite }]
    : [];
  const tryAgain: Action = { label: texts.text('button.try_again'), run: actions.tryAgain, waits: true };
  switch (failure.kind) {
    case 'launch_failed': {
      // The application is in place: only opening it is left.
      const open: Action = { label: texts.text('button.open_app'), run: actions.openApp, waits: true };
      // Failed twice: the Finder is the way forward, opening once more stays on offer.
      if (failure.repeated) return [{ label: texts.text('button.show_in_finder'), run: actions.showApp }, open, quit];
      return [open, quit];
    }
    case 'publisher':
      // The same package would be refused again: only the website can help.
      return [...website, quit];
    case 'permission':
      // The account cannot write the folder; an administrator's password can.
      return [
        { label: texts.text('button.install_with_password'), run: actions.installWithPassword, waits: true },
        ...website,
        quit,
      ];
    case 'unavailable':
      // Trying the same address again cannot help; the website can.
      return website.length > 0 ? [...website, quit] : [tryAgain, quit];
    default:
      return [tryAgain, ...website, quit];
  }
}

// Takes the place of the progress panel once the install has failed. It is an
// alert, so it is announced, and it puts the focus on its primary button.
// Esc does what Quit does.
export function FailureView({ failure, busy, actions }: { failure: Failure; busy: boolean; actions: FailureActions }) {
  const texts = useTexts();
  const text = failureText(failure, texts);
  const primary = useAlert(actions, (a) => a.quit());
  return (
    <div class="failure" role="alert">
      <p class="failure__headline">{text.headline}</p>
      <p class="failure__help">{text.help}</p>
      <div class="failure__actions">
        {actionsFor(failure, actions, texts).map((action, index) => (
          // aria-disabled rather than disabled, so the button keeps the focus.
          <button
            key={action.label}
            ref={index === 0 ? primary : undefined}
            type="button"
            class={index === 0 ? 'button button--primary' : 'button'}
            aria-disabled={action.waits && busy ? 'true' : undefined}
            onClick={() => {
              if (!(action.waits && busy)) action.run();
            }}
          >
            {action.label}
          </button>
        ))}
      </div>
    </div>
  );
}
