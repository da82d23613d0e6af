/*
 * Chooses a supported language from the user's preferred tags and supplies the menu titles for it.
 * choose_page_language reduces each tag to a name such as "zh-Hant", menu_titles looks that name
 * up in a fixed table, and with_app_name puts the application's name into a single title. English
 * is the fallback in both the choice and the lookup.
 */
#include "shell/menu_titles.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vantel::shell {
namespace {

// Splits at "-" or "_" and lowers ASCII letters: "pt_BR" gives "pt" and "br". An empty tag gives
// one empty subtag, so front() is valid.
std::vector<std::string> subtags_of(std::string_view tag) {
  std::vector<std::string> subtags(1);
  for (char c : tag) {
    if (c == '-' || c == '_') {
      subtags.emplace_back();
    } else {
      subtags.back() += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return subtags;
}

// Returns an empty view for an unsupported language. The result never points into the local
// subtags, which are gone after the return.
std::string_view language_of(std::string_view tag) {
  const std::vector<std::string> subtags = subtags_of(tag);
  const std::string& primary = subtags.front();
  const auto has = [&](std::string_view subtag) {
    return std::find(subtags.begin() + 1, subtags.end(), subtag) != subtags.end();
  };
  if (primary == "zh") {
    // A script subtag outranks the region: "zh-Hans-HK" is Simplified, while "zh-HK" is
    // Traditional and plain "zh" Simplified.
    if (has("hant")) return "zh-Hant";
    if (has("hans")) return "zh-Hans";
    return has("tw") || has("hk") || has("mo") ? "zh-Hant" : "zh-Hans";
  }
  // Regions are ignored, so "pt-PT" gets the Brazilian titles too.
  if (primary == "pt") return "pt-BR";
  for (std::string_view language : kPageLanguages) {
    if (language == primary) return language;
  }
  return {};
}

// Titles are matched to the fields of MenuTitles by position, so the order must be the same in
// each entry. English stays first because menu_titles falls back to the front.
const std::array<std::pair<std::string_view, MenuTitles>, 10> kTitles = {{
    {"en",
     {"About {app}", "Hide {app}", "Hide Others", "Show All", "Quit {app}", "Edit", "Undo", "Redo", "Cut", "Copy",
      "Paste", "Select All", "Window", "Close", "Minimize"}},
    {"zh-Hans",
     {"关于 {app}", "隐藏 {app}", "隐藏其他", "全部显示", "退出 {app}", "编辑", "撤销", "重做", "剪切", "拷贝", "粘贴",
      "全选", "窗口", "关闭", "最小化"}},
    {"zh-Hant",
     {"關於 {app}", "隱藏 {app}", "隱藏其他", "顯示全部", "結束 {app}", "編輯", "還原", "重做", "剪下", "拷貝", "貼上",
      "全選", "視窗", "關閉", "縮到最小"}},
    {"ja",
     {"{app}について", "{app}を隠す", "ほかを隠す", "すべてを表示", "{app}を終了", "編集", "取り消す", "やり直す",
      "カット", "コピー", "ペースト", "すべてを選択", "ウインドウ", "閉じる", "しまう"}},
    {"ko",
     {"{app}에 관하여", "{app} 가리기", "기타 가리기", "모두 보기", "{app} 종료", "편집", "실행 취소", "실행 복귀",
      "오려두기", "복사하기", "붙여넣기", "전체 선택", "윈도우", "닫기", "최소화"}},
    {"es",
     {"Acerca de {app}", "Ocultar {app}", "Ocultar otros", "Mostrar todo", "Salir de {app}", "Edición", "Deshacer",
      "Rehacer", "Cortar", "Copiar", "Pegar", "Seleccionar todo", "Ventana", "Cerrar", "Minimizar"}},
    {"fr",
     {"À propos de {app}", "Masquer {app}", "Masquer les autres", "Tout afficher", "Quitter {app}", "Édition",
      "Annuler", "Rétablir", "Couper", "Copier", "Coller", "Tout sélectionner", "Fenêtre", "Fermer",
      "Placer dans le Dock"}},
    {"de",
     {"Über {app}", "{app} ausblenden", "Andere ausblenden", "Alle einblenden", "{app} beenden", "Bearbeiten",
      "Widerrufen", "Wiederholen", "Ausschneiden", "Kopieren", "Einsetzen", "Alles auswählen", "Fenster", "Schließen",
      "Im Dock ablegen"}},
    {"pt-BR",
     {"Sobre o {app}", "Ocultar {app}", "Ocultar Outros", "Mostrar Tudo", "Encerrar {app}", "Editar", "Desfazer",
      "Refazer", "Recortar", "Copiar", "Colar", "Selecionar Tudo", "Janela", "Fechar", "Minimizar"}},
    {"ru",
     {"О программе {app}", "Скрыть {app}", "Скрыть остальные", "Показать все", "Завершить {app}", "Правка", "Отменить",
      "Повторить", "Вырезать", "Копировать", "Вставить", "Выбрать все", "Окно", "Закрыть", "Свернуть"}},
}};

}  // namespace

// The user's order decides: "pt-PT" before "zh-TW" gives "pt-BR".
std::string_view choose_page_language(const std::vector<std::string>& preferred) {
  for (const std::string& tag : preferred) {
    if (std::string_view language = language_of(tag); !language.empty()) return language;
  }
  return "en";
}

// Needs the exact name; "zh" alone would get English. The reference points into the static table.
const MenuTitles& menu_titles(std::string_view language) {
  for (const auto& [name, titles] : kTitles) {
    if (name == language) return titles;
  }
  return kTitles.front().second;
}

std::string with_app_name(std::string_view title, std::string_view app_name) {
  constexpr std::string_view kPlaceholder = "{app}";
  // Only the first placeholder is replaced: "Quit {app}" with "Notes" gives "Quit Notes".
  const std::size_t at = title.find(kPlaceholder);
  if (at == std::string_view::npos) return std::string(title);
  return std::string(title.substr(0, at)) + std::string(app_name) + std::string(title.substr(at + kPlaceholder.size()));
}

}  // namespace vantel::shell
