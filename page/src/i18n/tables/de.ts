import type { Table } from '.';

export const de: Table = {
  'document.title': 'Vantel-Installationsprogramm',
  'carousel.loading': 'Wird geladen …',

  'slide.default.1': 'Videos und Audio von vielen Plattformen laden',
  'slide.default.2': 'Videos und Audio in hoher Qualität laden',
  'slide.default.3': 'Klare Übersicht und Transkript mit 1 Klick',
  'slide.banner.1': 'Videos und Audio von über 1.000 Websites in bis zu 8K speichern – mit einem Klick.',
  'slide.banner.2': 'Aus einem einstündigen Video wird eine klare Übersicht der wichtigsten Punkte.',
  'slide.banner.3': 'Präzise Transkripte mit Zeitstempeln in über 40 Sprachen, bereit zum Export.',

  'phase.downloading': 'Vantel.Al wird installiert …',
  'phase.retrying': 'Keine Verbindung, neuer Versuch …',
  'phase.retrying_in': 'Keine Verbindung – neuer Versuch in {seconds} s ({attempt} von {max})',
  'phase.retrying_server_in': 'Der Server von Vantel antwortet nicht – neuer Versuch in {seconds} s',
  'phase.verifying': 'Vantel wird überprüft …',
  'phase.installing': 'Vantel wird installiert …',
  'phase.waiting_for_password': 'Warten auf Ihr Passwort …',
  'phase.opening': 'Vantel wird geöffnet …',

  'announce.downloading': 'Vantel wird geladen',
  'announce.retrying': 'Keine Verbindung, neuer Versuch',
  'announce.retrying_attempt': 'Keine Verbindung, neuer Versuch ({attempt} von {max})',
  'announce.retrying_server_attempt': 'Der Server von Vantel antwortet nicht, neuer Versuch ({attempt} von {max})',
  'progress.complete': 'Download abgeschlossen',

  'size.bytes': '{count} Byte',
  'size.KB': '{value} KB',
  'size.MB': '{value} MB',
  'size.GB': '{value} GB',
  'size.TB': '{value} TB',
  'transfer.of': '{done} von {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'Download läuft noch …',
  'time.seconds_few': 'noch wenige Sekunden',
  'time.seconds': 'noch etwa {count} s',
  'time.minutes': 'noch etwa {count} min',
  'time.hours': 'noch etwa {count} Std.',

  'failure.network.headline': 'Keine Verbindung zum Internet',
  'failure.network.help': 'Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.',
  'failure.server.headline': 'Der Downloaddienst von Vantel antwortet nicht',
  'failure.server.help': 'Versuchen Sie es in ein paar Minuten erneut oder laden Sie Vantel von der Website.',
  'failure.unavailable.headline': 'Dieser Download ist nicht mehr verfügbar',
  'failure.unavailable.help': 'Laden Sie Vantel stattdessen von der Website.',
  'failure.space.headline': 'Nicht genügend Speicherplatz',
  'failure.space.help': 'Geben Sie Speicherplatz frei und versuchen Sie es erneut.',
  'failure.space.help_sizes':
    'Vantel benötigt {needed}, frei sind {free}. Geben Sie Speicherplatz frei und versuchen Sie es erneut.',
  'failure.signature.headline': 'Der Download konnte nicht überprüft werden',
  'failure.signature.help':
    'Die Datei wurde unterwegs möglicherweise beschädigt. Versuchen Sie es erneut oder laden Sie Vantel von der Website.',
  'failure.permission.headline': 'Vantel konnte nicht zum Ordner „Programme“ hinzugefügt werden',
  'failure.permission.help':
    'Dieser Benutzer darf keine Apps installieren. Fragen Sie einen Administrator oder laden Sie Vantel von der Website.',
  'failure.prompt_cancelled.headline': 'Das Passwortfenster wurde geschlossen',
  'failure.prompt_cancelled.help':
    'Vantel benötigt ein Administratorpasswort, um die Installation abzuschließen. Versuchen Sie es erneut und geben Sie es ein.',
  'failure.damaged.headline': 'Der Download ist beschädigt',
  'failure.damaged.help': 'Versuchen Sie es erneut, um Vantel noch einmal zu laden, oder laden Sie es von der Website.',
  'failure.launch_failed.headline': 'Vantel ist installiert, konnte aber nicht geöffnet werden',
  'failure.launch_failed.help': 'Vantel ist im Ordner „Programme“. Versuchen Sie, es erneut zu öffnen.',
  'failure.other.headline': 'Vantel konnte nicht installiert werden',
  'failure.other.help': 'Etwas ist schiefgelaufen. Versuchen Sie es erneut oder laden Sie Vantel von der Website.',
  'failure.read_only.headline': 'Der Ordner „Programme“ ist schreibgeschützt',
  'failure.read_only.help':
    'Vantel kann nicht in einen Ordner auf einem schreibgeschützten Volume gelegt werden. Laden Sie Vantel von der Website.',

  'running.headline': 'Vantel ist geöffnet',
  'running.help': 'Beenden Sie Vantel, um die Installation abzuschließen. Sie wird danach von selbst fortgesetzt.',

  'button.try_again': 'Erneut versuchen',
  'button.open_app': 'Vantel öffnen',
  'button.download_from_website': 'Von der Website laden',
  'button.quit': 'Beenden',
  'button.quit_app': 'Vantel beenden',
  'button.cancel': 'Abbrechen',
  'button.install_with_password': 'Mit Administratorpasswort installieren',
};
