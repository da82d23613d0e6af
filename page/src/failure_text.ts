import { kEnglish, type Texts } from './i18n/texts';
import type { Failure } from './install_status';
import { formatBytes } from './transfer_text';

export interface FailureText {
  readonly headline: string;
  readonly help: string;
}

// What the user reads when the installation stopped: a headline for the kind
// and one sentence of help. The native side's own error text is never shown.
export function failureText(failure: Failure, texts: Texts = kEnglish): FailureText {
  if (failure.kind === 'space') {
    const { needed_bytes: needed, free_bytes: free } = failure;
    const help =
      needed === null || free === null
        ? texts.text('failure.space.help')
        : texts.text('failure.space.help_sizes', { needed: formatBytes(needed, texts), free: formatBytes(free, texts) });
    return { headline: texts.text('failure.space.headline'), help };
  }
  if (failure.kind === 'launch_failed' && failure.repeated) {
    return {
      headline: texts.text('failure.launch_failed_again.headline'),
      help: texts.text('failure.launch_failed_again.help'),
    };
  }
  return {
    headline: texts.text(`failure.${failure.kind}.headline` as const),
    help: texts.text(`failure.${failure.kind}.help` as const),
  };
}
