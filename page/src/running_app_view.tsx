import { useTexts } from './i18n/use_texts';
import { useAlert } from './use_alert';

export interface RunningAppActions {
  // Asks the running Vantel to quit; the install goes on once it has.
  quitApp(): void;
  // Leaves Vantel as it is: the installer ends.
  cancel(): void;
}

// Takes the place of the progress panel while the Vantel to be replaced is
// open. An alert, announced, with the focus on "Quit Vantel"; Esc cancels.
export function RunningAppView({ actions }: { actions: RunningAppActions }) {
  const texts = useTexts();
  const primary = useAlert(actions, (a) => a.cancel());
  return (
    <div class="failure running-app" role="alert">
      <p class="failure__headline">{texts.text('running.headline')}</p>
      <p class="failure__help">{texts.text('running.help')}</p>
      <div class="failure__actions">
        <button ref={primary} type="button" class="button button--primary" onClick={actions.quitApp}>
          {texts.text('button.quit_app')}
        </button>
        <button type="button" class="button" onClick={actions.cancel}>
          {texts.text('button.cancel')}
        </button>
      </div>
    </div>
  );
}
