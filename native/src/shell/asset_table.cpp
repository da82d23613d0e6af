/*
 * Finds embedded files by request path, names their content type and unpacks them. Lookups return
 * pointers into the table, without copying. Because lookup_asset may fall back to another file,
 * the entry's own path can differ from the one requested.
 */
#include "shell/asset_table.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/ascii_case.hpp"
#include "shell/brotli_decode.hpp"

namespace vantel::shell {

namespace {

const EmbeddedAsset* find_exact(AssetTable table, std::string_view path) {
  auto found = std::ranges::find(table, path, &EmbeddedAsset::path);
  return found == table.end() ? nullptr : &*found;
}

// Cuts at the last "/" first, so a dot in a directory name does not count: "/v1.2/readme" has no
// extension.
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

const EmbeddedAsset* lookup_asset(AssetTable table, std::string_view path) {
  std::string wanted(path.empty() ? "/" : path);
  if (wanted.front() != '/') wanted.insert(0, 1, '/');
  if (auto* hit = find_exact(table, wanted)) return hit;
  if (auto* hit = find_exact(table, wanted + ".html")) return hit;
  // Trailing slashes go before "/index.html" is added, so "/docs" and "/docs/" both reach
  // "/docs/index.html", and "/" reaches "/index.html" without a double slash.
  std::string directory = wanted;
  while (!directory.empty() && directory.back() == '/') directory.pop_back();
  if (auto* hit = find_exact(table, directory + "/index.html")) return hit;
  return find_exact(table, "/index.html");
}

std::string_view content_type_for(std::string_view path) {
  // Keep the array size equal to the number of rows. Spare entries would have an empty name and
  // match files without an extension, giving them an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  auto extension = extension_of(path);
  for (const auto& [name, type] : kTypes) {
    if (platform::equals_ignoring_ascii_case(name, extension)) return type;
  }
  return "application/octet-stream";
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // The decoder writes into a buffer of fixed length, so the string gets its full size first.
  std::string out(asset.size, '\0');
  if (!brotli_decode_exact({asset.data, asset.compressed_size},
                           {reinterpret_cast<unsigned char*>(out.data()), out.size()})) {
    return fail("the embedded file " + std::string(asset.path) + " is damaged");
  }
  return out;
}

}  // namespace vantel::shell
