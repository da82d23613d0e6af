import type { Table } from '.';

// French puts a narrow no-break space (U+202F) before ; and a no-break space inside numbers.
export const fr: Table = {
  'document.title': 'Programme d’installation de Vantel',
  'carousel.loading': 'Chargement…',
  'carousel.pause': 'Mettre en pause',
  'carousel.play': 'Lire les diapositives',

  'slide.default.1': 'Téléchargez vidéos et audio de toutes les plateformes',
  'slide.default.2': 'Téléchargez vidéos et audio en haute qualité',
  'slide.default.3': 'Résumé clair et transcription en 1 clic',
  'slide.banner.1': 'Enregistrez vidéos et audio de plus de 1\u202f000 sites, jusqu’en 8K, en un clic.',
  'slide.banner.2': 'Transformez une vidéo d’une heure en un résumé clair des points clés.',
  'slide.banner.3': 'Des transcriptions précises et horodatées dans plus de 40 langues, prêtes à exporter.',

  'phase.downloading': 'Installation de Vantel.Al…',
  'phase.retrying': 'Connexion perdue, nouvel essai…',
  'phase.retrying_in': 'Connexion perdue, nouvel essai dans {seconds} s (essai {attempt} sur {max})',
  'phase.retrying_server_in': 'Le serveur de Vantel ne répond pas, nouvel essai dans {seconds} s',
  'phase.address_not_found_in': 'Adresse du serveur de Vantel introuvable, nouvel essai dans {seconds} s',
  'phase.reconnecting_in': 'Reconnexion dans {seconds} s…',
  'phase.verifying': 'Vérification de Vantel…',
  'phase.installing': 'Installation de Vantel…',
  'phase.waiting_for_password': 'En attente de votre mot de passe…',
  'phase.opening': 'Ouverture de Vantel…',

  'announce.downloading': 'Téléchargement de Vantel',
  'announce.retrying': 'Connexion perdue, nouvel essai',
  'announce.retrying_attempt': 'Connexion perdue, nouvel essai (essai {attempt} sur {max})',
  'announce.retrying_server_attempt': 'Le serveur de Vantel ne répond pas, nouvel essai (essai {attempt} sur {max})',
  'announce.address_not_found': 'Adresse du serveur de Vantel introuvable, nouvel essai',
  'announce.reconnecting': 'Reconnexion',
  'progress.complete': 'Téléchargement terminé',

  'size.bytes': { one: '{count} octet', many: '{count} octets', other: '{count} octets' },
  'size.KB': '{value} Ko',
  'size.MB': '{value} Mo',
  'size.GB': '{value} Go',
  'size.TB': '{value} To',
  'transfer.of': '{done} sur {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'En attente du serveur de Vantel…',
  'transfer.rate': '{size}/s',
  'time.seconds_few': 'encore quelques secondes',
  'time.seconds': 'environ {count} s restantes',
  'time.minutes': {
    one: 'environ {count} min restante',
    many: 'environ {count} min restantes',
    other: 'environ {count} min restantes',
  },
  'time.hours': { one: 'environ {count} h restante', many: 'environ {count} h restantes', other: 'environ {count} h restantes' },

  'failure.network.headline': 'Impossible de se connecter à Internet',
  'failure.network.help': 'Vérifiez votre connexion Internet, puis réessayez.',
  'failure.server.headline': 'Le service de téléchargement de Vantel ne répond pas',
  'failure.server.help': 'Réessayez dans quelques minutes ou téléchargez Vantel depuis le site web.',
  'failure.unavailable.headline': 'Ce téléchargement n’est plus disponible',
  'failure.unavailable.help': 'Téléchargez plutôt Vantel depuis le site web.',
  'failure.space.headline': 'Espace disque insuffisant',
  'failure.space.help': 'Libérez de l’espace sur votre disque, puis réessayez.',
  'failure.space.help_sizes': 'Vantel a besoin de {needed}, {free} disponibles\u202f; libérez de l’espace, puis réessayez.',
  'failure.signature.headline': 'Le téléchargement n’a pas pu être vérifié',
  'failure.signature.help':
    'Le fichier a peut-être été endommagé en route\u202f; réessayez pour le télécharger à nouveau, ou téléchargez Vantel depuis le site web.',
  'failure.publisher.headline': 'Ce téléchargement ne vient pas de l’éditeur de Vantel',
  'failure.publisher.help':
    'Il n’est pas signé par l’éditeur de Vantel et n’a donc pas été installé\u202f; téléchargez Vantel depuis le site web.',
  'failure.permission.headline': 'Vantel n’a pas pu être ajouté au dossier Applications',
  'failure.permission.help':
    'Ce compte n’est pas autorisé à installer des apps\u202f; demandez à un administrateur ou téléchargez Vantel depuis le site web.',
  'failure.prompt_cancelled.headline': 'La fenêtre du mot de passe a été fermée',
  'failure.prompt_cancelled.help':
    'Vantel a besoin d’un mot de passe administrateur pour terminer l’installation\u202f; réessayez pour le saisir.',
  'failure.damaged.headline': 'Le téléchargement est endommagé',
  'failure.damaged.help': 'Réessayez pour télécharger Vantel à nouveau, ou téléchargez-le depuis le site web.',
  'failure.launch_failed.headline': 'Vantel est installé, mais n’a pas pu être ouvert',
  'failure.launch_failed.help': 'Vantel se trouve dans le dossier Applications ; essayez de l’ouvrir à nouveau.',
  'failure.launch_failed_again.headline': 'Vantel ne s’ouvre toujours pas',
  'failure.launch_failed_again.help':
    'Vantel se trouve dans le dossier Applications\u202f; affichez-le dans le Finder et ouvrez-le depuis là.',
  'failure.other.headline': 'Vantel n’a pas pu être installé',
  'failure.other.help': 'Un problème est survenu\u202f; réessayez ou téléchargez Vantel depuis le site web.',
  'failure.read_only.headline': 'Le dossier Applications est en lecture seule',
  'failure.read_only.help':
    'Vantel ne peut pas être ajouté à un dossier d’un disque en lecture seule ; téléchargez Vantel depuis le site web.',

  'running.headline': 'Vantel est ouvert',
  'running.help': 'Quittez Vantel pour terminer l’installation ; elle reprendra d’elle-même une fois Vantel fermé.',

  'button.try_again': 'Réessayer',
  'button.open_app': 'Ouvrir Vantel',
  'button.show_in_finder': 'Afficher dans le Finder',
  'button.download_from_website': 'Télécharger depuis le site',
  'button.quit': 'Quitter',
  'button.quit_app': 'Quitter Vantel',
  'button.cancel': 'Annuler',
  'button.install_with_password': 'Installer en tant qu’administrateur',
};
