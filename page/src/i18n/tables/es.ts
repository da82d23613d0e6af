import type { Table } from '.';

export const es: Table = {
  'document.title': 'Instalador de Vantel',
  'carousel.loading': 'Cargando...',

  'slide.default.1': 'Descarga vídeo y audio de varias plataformas',
  'slide.default.2': 'Descarga vídeo y audio en alta calidad',
  'slide.default.3': 'Resumen claro y transcripción en 1 clic',
  'slide.banner.1': 'Guarda vídeo y audio de más de 1000 sitios hasta en 8K, con un clic.',
  'slide.banner.2': 'Convierte un vídeo de una hora en un resumen claro con las ideas clave.',
  'slide.banner.3': 'Transcripciones precisas con marcas de tiempo en más de 40 idiomas, listas para exportar.',

  'phase.downloading': 'Instalando Vantel.Al...',
  'phase.retrying': 'Conexión perdida, reintentando…',
  'phase.retrying_in': 'Conexión perdida, reintentando en {seconds} s (intento {attempt} de {max})',
  'phase.verifying': 'Verificando Vantel…',
  'phase.installing': 'Instalando Vantel…',
  'phase.waiting_for_password': 'Esperando tu contraseña…',
  'phase.opening': 'Abriendo Vantel…',

  'announce.downloading': 'Descargando Vantel',
  'announce.retrying': 'Conexión perdida, reintentando',
  'announce.retrying_attempt': 'Conexión perdida, reintentando (intento {attempt} de {max})',
  'progress.complete': 'Descarga completada',

  'size.bytes': { one: '{count} byte', many: '{count} bytes', other: '{count} bytes' },
  'size.KB': '{value} KB',
  'size.MB': '{value} MB',
  'size.GB': '{value} GB',
  'size.TB': '{value} TB',
  'transfer.of': '{done} de {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'Aún descargando…',
  'time.seconds_few': 'quedan unos segundos',
  'time.seconds': 'quedan unos {count} s',
  'time.minutes': { one: 'queda alrededor de {count} min', many: 'quedan unos {count} min', other: 'quedan unos {count} min' },
  'time.hours': { one: 'queda alrededor de {count} h', many: 'quedan unas {count} h', other: 'quedan unas {count} h' },

  'failure.network.headline': 'No se pudo conectar a internet',
  'failure.network.help': 'Comprueba tu conexión a internet y vuelve a intentarlo.',
  'failure.server.headline': 'El servicio de descargas de Vantel no responde',
  'failure.server.help': 'Vuelve a intentarlo en unos minutos o descarga Vantel desde el sitio web.',
  'failure.space.headline': 'No hay suficiente espacio en el disco',
  'failure.space.help': 'Libera espacio en el disco y vuelve a intentarlo.',
  'failure.space.help_sizes': 'Vantel necesita {needed} y hay {free} libres; libera espacio y vuelve a intentarlo.',
  'failure.signature.headline': 'No se pudo verificar la descarga',
  'failure.signature.help':
    'Puede que el archivo se dañara por el camino; vuelve a intentarlo o descarga Vantel desde el sitio web.',
  'failure.permission.headline': 'No se pudo añadir Vantel a la carpeta Aplicaciones',
  'failure.permission.help':
    'Esta cuenta no tiene permiso para instalar apps; pídeselo a un administrador o descarga Vantel desde el sitio web.',
  'failure.prompt_cancelled.headline': 'Se cerró la ventana de la contraseña',
  'failure.prompt_cancelled.help':
    'Vantel necesita una contraseña de administrador para terminar la instalación; vuelve a intentarlo para introducirla.',
  'failure.other.headline': 'No se pudo instalar Vantel',
  'failure.other.help': 'Algo salió mal; vuelve a intentarlo o descarga Vantel desde el sitio web.',

  'button.try_again': 'Reintentar',
  'button.download_from_website': 'Descargar del sitio web',
  'button.quit': 'Salir',
};
