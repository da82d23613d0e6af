import type { Failure } from './install_status';
import { formatBytes } from './transfer_text';

export interface FailureText {
  readonly headline: string;
  readonly help: string;
}

// What the user reads when the installation stopped: a headline for the kind
// and one sentence of help. The native side's own error text is never shown.
export function failureText(failure: Failure): FailureText {
  switch (failure.kind) {
    case 'network':
      return {
        headline: "Couldn't connect to the internet",
        help: 'Check your internet connection, then try again.',
      };
    case 'server':
      return {
        headline: "Vantel's download service isn't responding",
        help: 'Try again in a few minutes, or download Vantel from the website.',
      };
    case 'unavailable':
      return {
        headline: 'This download is no longer available',
        help: 'Download Vantel from the website instead.',
      };
    case 'space': {
      const { needed_bytes: needed, free_bytes: free } = failure;
      const help =
        needed === null || free === null
          ? 'Free up some space on your disk, then try again.'
          : `Vantel needs ${formatBytes(needed)}, ${formatBytes(free)} free; free up some space, then try again.`;
      return { headline: 'Not enough disk space', help };
    }
    case 'signature':
      return {
        headline: "The download couldn't be verified",
        help: 'The file may have been damaged on the way; try again, or download Vantel from the website.',
      };
    case 'permission':
      return {
        headline: "Vantel couldn't be added to your Applications folder",
        help: "This account isn't allowed to install apps; ask an administrator, or download Vantel from the website.",
      };
    case 'prompt_cancelled':
      return {
        headline: 'The password window was closed',
        help: 'Vantel needs an administrator password to finish installing; try again to enter it.',
      };
    case 'damaged':
      return {
        headline: 'The download was damaged',
        help: 'Try again to download Vantel once more, or download it from the website.',
      };
    case 'launch_failed':
      return {
        headline: "Vantel is installed, but couldn't be opened",
        help: 'Vantel is in your Applications folder; try opening it again.',
      };
    case 'other':
      return {
        headline: "Vantel couldn't be installed",
        help: 'Something went wrong; try again, or download Vantel from the website.',
      };
  }
}
