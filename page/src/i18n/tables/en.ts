// The reference table: every text the page shows, in English. Every other
// table has the same keys; a key one lacks falls back to this one.
// `{name}` is a value the page fills in. An object holds one form per plural
// category of the language (Intl.PluralRules), chosen by `count`.
export const en = {
  'document.title': 'Vantel Installer',
  'carousel.loading': 'Loading...',

  'slide.default.1': 'Download video & audio from multi-platform',
  'slide.default.2': 'Download high quality video & audio',
  'slide.default.3': 'Get clear overview and transcription in 1 click',
  'slide.banner.1': 'Save video and audio from 1,000+ sites in up to 8K, in one click.',
  'slide.banner.2': 'Turn an hour-long video into a clear overview with key points.',
  'slide.banner.3': 'Accurate, time-stamped transcripts in 40+ languages, ready to export.',

  'phase.downloading': 'Installing Vantel.Al ...',
  'phase.retrying': 'Connection lost, retrying…',
  'phase.retrying_in': 'Connection lost, retrying in {seconds} s (attempt {attempt} of {max})',
  'phase.retrying_server_in': "Vantel's server isn't responding, retrying in {seconds} s",
  'phase.verifying': 'Verifying Vantel…',
  'phase.installing': 'Installing Vantel…',
  'phase.waiting_for_password': 'Waiting for your password…',
  'phase.opening': 'Opening Vantel…',

  'announce.downloading': 'Downloading Vantel',
  'announce.retrying': 'Connection lost, retrying',
  'announce.retrying_attempt': 'Connection lost, retrying (attempt {attempt} of {max})',
  'announce.retrying_server_attempt': "Vantel's server isn't responding, retrying (attempt {attempt} of {max})",
  'progress.complete': 'Download complete',

  'size.bytes': '{count} bytes',
  'size.KB': '{value} KB',
  'size.MB': '{value} MB',
  'size.GB': '{value} GB',
  'size.TB': '{value} TB',
  'transfer.of': '{done} of {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'Still downloading…',
  'time.seconds_few': 'a few seconds left',
  'time.seconds': 'about {count} s left',
  'time.minutes': 'about {count} min left',
  'time.hours': 'about {count} h left',

  'failure.network.headline': "Couldn't connect to the internet",
  'failure.network.help': 'Check your internet connection, then try again.',
  'failure.server.headline': "Vantel's download service isn't responding",
  'failure.server.help': 'Try again in a few minutes, or download Vantel from the website.',
  'failure.unavailable.headline': 'This download is no longer available',
  'failure.unavailable.help': 'Download Vantel from the website instead.',
  'failure.space.headline': 'Not enough disk space',
  'failure.space.help': 'Free up some space on your disk, then try again.',
  'failure.space.help_sizes': 'Vantel needs {needed}, {free} free; free up some space, then try again.',
  'failure.signature.headline': "The download couldn't be verified",
  'failure.signature.help':
    'The file may have been damaged on the way; try again, or download Vantel from the website.',
  'failure.permission.headline': "Vantel couldn't be added to your Applications folder",
  'failure.permission.help':
    "This account isn't allowed to install apps; ask an administrator, or download Vantel from the website.",
  'failure.prompt_cancelled.headline': 'The password window was closed',
  'failure.prompt_cancelled.help': 'Vantel needs an administrator password to finish installing; try again to enter it.',
  'failure.damaged.headline': 'The download was damaged',
  'failure.damaged.help': 'Try again to download Vantel once more, or download it from the website.',
  'failure.launch_failed.headline': "Vantel is installed, but couldn't be opened",
  'failure.launch_failed.help': 'Vantel is in your Applications folder; try opening it again.',
  'failure.other.headline': "Vantel couldn't be installed",
  'failure.other.help': 'Something went wrong; try again, or download Vantel from the website.',
  'failure.read_only.headline': 'Your Applications folder is read-only',
  'failure.read_only.help':
    "Vantel can't be added to a folder on a read-only disk; download Vantel from the website instead.",

  'running.headline': 'Vantel is open',
  'running.help': 'Quit Vantel to finish installing; the installation goes on by itself once it has quit.',

  'button.try_again': 'Try again',
  'button.open_app': 'Open Vantel',
  'button.download_from_website': 'Download from website',
  'button.quit': 'Quit',
  'button.quit_app': 'Quit Vantel',
  'button.cancel': 'Cancel',
  'button.install_with_password': 'Install with administrator password',
} as const;
