import type { Table } from '.';

export const ru: Table = {
  'document.title': 'Установщик Vantel',
  'carousel.loading': 'Загрузка…',

  'slide.default.1': 'Скачивайте видео и аудио с разных платформ',
  'slide.default.2': 'Видео и аудио в высоком качестве',
  'slide.default.3': 'Понятный обзор и расшифровка в 1 клик',
  'slide.banner.1': 'Сохраняйте видео и аудио с 1000+ сайтов в качестве до 8K одним кликом.',
  'slide.banner.2': 'Превратите часовое видео в понятный обзор с ключевыми моментами.',
  'slide.banner.3': 'Точные расшифровки с таймкодами на 40+ языках, готовые к экспорту.',

  'phase.downloading': 'Установка Vantel.Al…',
  'phase.retrying': 'Нет соединения, повторная попытка…',
  'phase.retrying_in': 'Нет соединения, повтор через {seconds} с (попытка {attempt} из {max})',
  'phase.verifying': 'Проверка Vantel…',
  'phase.installing': 'Установка Vantel…',
  'phase.waiting_for_password': 'Ожидание ввода пароля…',
  'phase.opening': 'Открытие Vantel…',

  'announce.downloading': 'Загрузка Vantel',
  'announce.retrying': 'Нет соединения, повторная попытка',
  'announce.retrying_attempt': 'Нет соединения, повторная попытка ({attempt} из {max})',
  'progress.complete': 'Загрузка завершена',

  'size.bytes': { one: '{count} байт', few: '{count} байта', many: '{count} байт', other: '{count} байта' },
  'size.KB': '{value} КБ',
  'size.MB': '{value} МБ',
  'size.GB': '{value} ГБ',
  'size.TB': '{value} ТБ',
  'transfer.of': '{done} из {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'Загрузка продолжается…',
  'time.seconds_few': 'осталось несколько секунд',
  'time.seconds': 'осталось около {count} с',
  'time.minutes': 'осталось около {count} мин',
  'time.hours': 'осталось около {count} ч',

  'failure.network.headline': 'Не удалось подключиться к интернету',
  'failure.network.help': 'Проверьте подключение к интернету и повторите попытку.',
  'failure.server.headline': 'Сервис загрузки Vantel не отвечает',
  'failure.server.help': 'Повторите попытку через несколько минут или скачайте Vantel с сайта.',
  'failure.space.headline': 'Недостаточно места на диске',
  'failure.space.help': 'Освободите место на диске и повторите попытку.',
  'failure.space.help_sizes': 'Для Vantel нужно {needed}, свободно {free}. Освободите место и повторите попытку.',
  'failure.signature.headline': 'Не удалось проверить загруженный файл',
  'failure.signature.help': 'Возможно, файл повредился при загрузке. Повторите попытку или скачайте Vantel с сайта.',
  'failure.permission.headline': 'Не удалось добавить Vantel в папку «Программы»',
  'failure.permission.help':
    'У этой учетной записи нет прав на установку программ. Обратитесь к администратору или скачайте Vantel с сайта.',
  'failure.prompt_cancelled.headline': 'Окно ввода пароля закрыто',
  'failure.prompt_cancelled.help':
    'Чтобы завершить установку, Vantel нужен пароль администратора. Повторите попытку и введите его.',
  'failure.other.headline': 'Не удалось установить Vantel',
  'failure.other.help': 'Что-то пошло не так. Повторите попытку или скачайте Vantel с сайта.',

  'button.try_again': 'Повторить',
  'button.download_from_website': 'Скачать с сайта',
  'button.quit': 'Выйти',
};
