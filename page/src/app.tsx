import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Bridge } from './bridge';
import type { ChannelView } from './channel';
import { FailureView, type FailureActions } from './failure_view';
import { prepareChannelView } from './first_view';
import { textsFor, type Texts } from './i18n/texts';
import { TextsContext } from './i18n/use_texts';
import { phaseAnnouncement, type InstallStatus } from './install_status';
import { ProgressPanel } from './progress_panel';
import {
  kDownloadApp,
  kInstallWithPassword,
  kOpenInstalledApp,
  kOpenUrl,
  kQuitInstaller,
  kQuitRunningApp,
  kShowInstalledApp,
} from './protocol';
import { RunningAppView, type RunningAppActions } from './running_app_view';
import { CarouselLoading, SlideCarousel } from './slide_carousel';
import { useFocusLoop } from './use_focus_loop';
import { useInstallStatus } from './use_install_status';
import { useReducedMotion } from './use_reduced_motion';
import { useTransferView } from './use_transfer_view';

// What the live region says: set when the phase changes, not on every percent
// or countdown second. The failure view announces itself.
function useAnnouncement(status: InstallStatus, texts: Texts): string {
  const key = status.phase === 'retrying' ? `retrying ${status.retry?.attempt}` : status.phase;
  const last = useRef({ key: status.phase as string, text: '' });
  if (last.current.key !== key) last.current = { key, text: phaseAnnouncement(status, texts) };
  return last.current.text;
}

// The document follows the page's language, so that fonts, line breaking and
// screen readers do too.
function useDocumentLanguage(texts: Texts) {
  useEffect(() => {
    document.documentElement.lang = texts.language;
    document.title = texts.text('document.title');
  }, [texts]);
}

export interface AppProps {
  bridge: Bridge;
  // The channel call when the caller started it already, and its view if it
  // has come before the first render.
  channel?: Promise<ChannelView>;
  initialView?: ChannelView;
}

export function App({ bridge, channel, initialView }: AppProps) {
  // Undefined while the channel answer has not come.
  const [view, setView] = useState<ChannelView | undefined>(initialView);
  // "Try again" was pressed and the install has not reported since.
  const [retryAsked, setRetryAsked] = useState(false);

  // Declared before the subscriptions: the channel is asked for first, without waiting.
  useEffect(() => {
    if (initialView) return;
    let live = true;
    void (channel ?? prepareChannelView(bridge)).then((loaded) => {
      if (live) setView(loaded);
    });
    return () => {
      live = false;
    };
  }, [bridge, channel, initialView]);

  const language = view?.language ?? 'en';
  const locale = view?.locale ?? language;
  const texts = useMemo(() => textsFor(language, locale), [language, locale]);
  useDocumentLanguage(texts);
  const { status, progress } = useInstallStatus(bridge);
  const transfer = useTransferView(status);
  const reducedMotion = useReducedMotion();
  const announcement = useAnnouncement(status, texts);
  useFocusLoop();

  useEffect(() => setRetryAsked(false), [status]);

  const downloadUrl = view?.downloadUrl ?? '';
  const actions = useMemo<FailureActions>(
    () => ({
      tryAgain() {
        setRetryAsked(true);
        bridge.invoke(kDownloadApp).catch((error: unknown) => {
          console.error('Try again failed:', error);
          setRetryAsked(false);
        });
      },
      openWebsite: downloadUrl
        ? () => {
            bridge.invoke(kOpenUrl, { url: downloadUrl }).catch((error: unknown) => {
              console.error('Failed to open the website:', error);
            });
          }
        : undefined,
      openApp() {
        setRetryAsked(true);
        bridge.invoke(kOpenInstalledApp).catch((error: unknown) => {
          console.error('Opening Vantel failed:', error);
          setRetryAsked(false);
        });
      },
      installWithPassword() {
        setRetryAsked(true);
        bridge.invoke(kInstallWithPassword).catch((error: unknown) => {
          console.error('Installing with the administrator password failed:', error);
          setRetryAsked(false);
        });
      },
      showApp() {
        bridge.invoke(kShowInstalledApp).catch((error: unknown) => {
          console.error('Showing Vantel in the Finder failed:', error);
        });
      },
      quit() {
        bridge.invoke(kQuitInstaller).catch((error: unknown) => console.error('Failed to quit:', error));
      },
    }),
    [bridge, downloadUrl],
  );
  const runningActions = useMemo<RunningAppActions>(
    () => ({
      quitApp() {
        bridge.invoke(kQuitRunningApp).catch((error: unknown) => console.error('Failed to ask Vantel to quit:', error));
      },
      cancel() {
        bridge.invoke(kQuitInstaller).catch((error: unknown) => console.error('Failed to quit:', error));
      },
    }),
    [bridge],
  );

  const failure = status.phase === 'failed' ? status.failure : null;
  return (
    <TextsContext.Provider value={texts}>
      <div class="installer" data-vantel-drag-region>
        {view ? (
          <SlideCarousel
            slides={view.slides}
            layout={view.layout}
            running={!failure && status.phase !== 'app_running'}
            reducedMotion={reducedMotion}
          />
        ) : (
          <CarouselLoading />
        )}
        {failure ? (
          <FailureView failure={failure} busy={retryAsked} actions={actions} />
        ) : status.phase === 'app_running' ? (
          <RunningAppView actions={runningActions} />
        ) : (
          <ProgressPanel status={status} progress={progress} transfer={transfer} />
        )}
        <p class="visually-hidden" role="status">
          {announcement}
        </p>
      </div>
    </TextsContext.Provider>
  );
}
