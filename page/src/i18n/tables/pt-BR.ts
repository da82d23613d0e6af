import type { Table } from '.';

export const ptBR: Table = {
  'document.title': 'Instalador do Vantel',
  'carousel.loading': 'Carregando...',

  'slide.default.1': 'Baixe vídeo e áudio de várias plataformas',
  'slide.default.2': 'Baixe vídeo e áudio em alta qualidade',
  'slide.default.3': 'Resumo claro e transcrição em 1 clique',
  'slide.banner.1': 'Salve vídeo e áudio de mais de 1.000 sites em até 8K, com um clique.',
  'slide.banner.2': 'Transforme um vídeo de uma hora em um resumo claro com os pontos principais.',
  'slide.banner.3': 'Transcrições precisas com marcação de tempo em mais de 40 idiomas, prontas para exportar.',

  'phase.downloading': 'Instalando o Vantel.Al...',
  'phase.retrying': 'Sem conexão, tentando de novo…',
  'phase.retrying_in': 'Sem conexão, tentando de novo em {seconds} s (tentativa {attempt} de {max})',
  'phase.verifying': 'Verificando o Vantel…',
  'phase.installing': 'Instalando o Vantel…',
  'phase.waiting_for_password': 'Aguardando sua senha…',
  'phase.opening': 'Abrindo o Vantel…',

  'announce.downloading': 'Baixando o Vantel',
  'announce.retrying': 'Sem conexão, tentando de novo',
  'announce.retrying_attempt': 'Sem conexão, tentando de novo (tentativa {attempt} de {max})',
  'progress.complete': 'Download concluído',

  'size.bytes': { one: '{count} byte', many: '{count} bytes', other: '{count} bytes' },
  'size.KB': '{value} KB',
  'size.MB': '{value} MB',
  'size.GB': '{value} GB',
  'size.TB': '{value} TB',
  'transfer.of': '{done} de {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'Ainda baixando…',
  'time.seconds_few': 'faltam alguns segundos',
  'time.seconds': 'faltam cerca de {count} s',
  'time.minutes': { one: 'falta cerca de {count} min', many: 'faltam cerca de {count} min', other: 'faltam cerca de {count} min' },
  'time.hours': { one: 'falta cerca de {count} h', many: 'faltam cerca de {count} h', other: 'faltam cerca de {count} h' },

  'failure.network.headline': 'Não foi possível conectar à internet',
  'failure.network.help': 'Verifique sua conexão com a internet e tente de novo.',
  'failure.server.headline': 'O serviço de download do Vantel não está respondendo',
  'failure.server.help': 'Tente de novo em alguns minutos ou baixe o Vantel no site.',
  'failure.space.headline': 'Espaço em disco insuficiente',
  'failure.space.help': 'Libere espaço no disco e tente de novo.',
  'failure.space.help_sizes': 'O Vantel precisa de {needed} e há {free} livres; libere espaço e tente de novo.',
  'failure.signature.headline': 'Não foi possível verificar o download',
  'failure.signature.help': 'O arquivo pode ter sido danificado no caminho; tente de novo ou baixe o Vantel no site.',
  'failure.permission.headline': 'Não foi possível adicionar o Vantel à pasta Aplicativos',
  'failure.permission.help':
    'Esta conta não tem permissão para instalar apps; peça a um administrador ou baixe o Vantel no site.',
  'failure.prompt_cancelled.headline': 'A janela de senha foi fechada',
  'failure.prompt_cancelled.help':
    'O Vantel precisa de uma senha de administrador para concluir a instalação; tente de novo para digitá-la.',
  'failure.other.headline': 'Não foi possível instalar o Vantel',
  'failure.other.help': 'Algo deu errado; tente de novo ou baixe o Vantel no site.',

  'button.try_again': 'Tentar de novo',
  'button.download_from_website': 'Baixar do site',
  'button.quit': 'Sair',
};
