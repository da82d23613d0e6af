import type { Table } from '.';

// The slide headings break only between phrases (U+200B marks where).
export const ja: Table = {
  'document.title': 'Vantel インストーラ',
  'carousel.loading': '読み込み中…',

  'slide.default.1': 'さまざまな\u200bサイトから\u200b動画と音声を\u200bダウンロード',
  'slide.default.2': '高画質の\u200b動画と音声を\u200bダウンロード',
  'slide.default.3': 'ワンクリックで\u200bわかりやすい\u200b要約と\u200b文字起こし',
  'slide.banner.1': '1,000以上のサイトから、最大8Kの動画と音声をワンクリックで保存。',
  'slide.banner.2': '1時間の動画も、要点をまとめたわかりやすい概要に。',
  'slide.banner.3': '40以上の言語に対応。タイムスタンプ付きの正確な文字起こしをすぐに書き出せます。',

  'phase.downloading': 'Vantel.Al をインストールしています…',
  'phase.retrying': '接続が切れました。再試行しています…',
  'phase.retrying_in': '接続が切れました。{seconds} 秒後に再試行します（{attempt}/{max} 回目）',
  'phase.retrying_server_in': 'Vantel のサーバーが応答しません。{seconds} 秒後に再試行します',
  'phase.verifying': 'Vantel を検証しています…',
  'phase.installing': 'Vantel をインストールしています…',
  'phase.waiting_for_password': 'パスワードの入力を待っています…',
  'phase.opening': 'Vantel を開いています…',

  'announce.downloading': 'Vantel をダウンロードしています',
  'announce.retrying': '接続が切れました。再試行しています',
  'announce.retrying_attempt': '接続が切れました。再試行しています（{attempt}/{max} 回目）',
  'announce.retrying_server_attempt': 'Vantel のサーバーが応答しません。再試行しています（{attempt}/{max} 回目）',
  'progress.complete': 'ダウンロード完了',

  'size.bytes': '{count} バイト',
  'size.KB': '{value} KB',
  'size.MB': '{value} MB',
  'size.GB': '{value} GB',
  'size.TB': '{value} TB',
  'transfer.of': '{done} / {total}',
  'transfer.join': '{size} · {after}',
  'transfer.stalled': 'ダウンロードを続けています…',
  'time.seconds_few': '残り数秒',
  'time.seconds': '残り約 {count} 秒',
  'time.minutes': '残り約 {count} 分',
  'time.hours': '残り約 {count} 時間',

  'failure.network.headline': 'インターネットに接続できません',
  'failure.network.help': 'インターネット接続を確認してから、もう一度お試しください。',
  'failure.server.headline': 'Vantel のダウンロードサービスが応答していません',
  'failure.server.help': '数分後にもう一度お試しいただくか、Web サイトから Vantel をダウンロードしてください。',
  'failure.unavailable.headline': 'このダウンロードは提供が終了しました',
  'failure.unavailable.help': 'Web サイトから Vantel をダウンロードしてください。',
  'failure.space.headline': 'ディスクの空き容量が足りません',
  'failure.space.help': 'ディスクの空き容量を増やしてから、もう一度お試しください。',
  'failure.space.help_sizes':
    'Vantel には {needed} 必要ですが、空き容量は {free} です。空き容量を増やしてから、もう一度お試しください。',
  'failure.signature.headline': 'ダウンロードしたファイルを検証できませんでした',
  'failure.signature.help':
    '転送中にファイルが破損した可能性があります。もう一度お試しいただくか、Web サイトから Vantel をダウンロードしてください。',
  'failure.permission.headline': 'Vantel を「アプリケーション」フォルダに追加できませんでした',
  'failure.permission.help':
    'このアカウントにはアプリをインストールする権限がありません。管理者に依頼するか、Web サイトから Vantel をダウンロードしてください。',
  'failure.prompt_cancelled.headline': 'パスワードの入力画面が閉じられました',
  'failure.prompt_cancelled.help':
    'インストールを完了するには管理者のパスワードが必要です。もう一度お試しのうえ、パスワードを入力してください。',
  'failure.damaged.headline': 'ダウンロードしたファイルが破損しています',
  'failure.damaged.help': 'もう一度お試しいただき Vantel をダウンロードし直すか、Web サイトからダウンロードしてください。',
  'failure.launch_failed.headline': 'Vantel はインストールされましたが、開けませんでした',
  'failure.launch_failed.help': 'Vantel は「アプリケーション」フォルダにあります。もう一度開いてみてください。',
  'failure.secure_connection.headline': '接続の安全性を確認できませんでした',
  'failure.secure_connection.help': 'コンピュータの日付と時刻が正しいか確認してください。セキュリティソフトや、暗号化された通信を検査するネットワークが原因の場合もあります。',
  'failure.proxy.headline': 'プロキシサーバに接続できませんでした',
  'failure.proxy.help': 'ネットワークに設定されたプロキシサーバが応答しないか、接続を拒否しました。プロキシの設定を確認して、もう一度お試しください。',
  'failure.proxy_sign_in.headline': 'プロキシサーバへのサインインが必要です',
  'failure.proxy_sign_in.help': 'ネットワークに設定されたプロキシサーバがユーザ名とパスワードを求めています。ネットワーク管理者に問い合わせるか、Web サイトから Vantel をダウンロードしてください。',
  'failure.other.headline': 'Vantel をインストールできませんでした',
  'failure.other.help': '問題が発生しました。もう一度お試しいただくか、Web サイトから Vantel をダウンロードしてください。',

  'button.try_again': 'もう一度試す',
  'button.open_app': 'Vantel を開く',
  'button.download_from_website': 'Web サイトからダウンロード',
  'button.quit': '終了',
};
