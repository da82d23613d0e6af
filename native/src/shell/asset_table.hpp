#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace vantel::shell {

// One file of a page build, compiled in by the asset embedder. `data` holds
// `compressed_size` bytes of Brotli; `size` is the file's original length.
struct EmbeddedAsset {
  std::string_view path;  // from the page root, always starting with "/"
  const unsigned char* data;
  std::size_t compressed_size;
  std::size_t size;
};

// A generated table; it points at static data and lives as long as the process.
using AssetTable = std::span<const EmbeddedAsset>;

// The entry that answers a request for `path` (decoded, starting with "/"):
// the path itself, path + ".html", path + "/index.html", then "/index.html".
// nullptr only when the table has no "/index.html" either.
const EmbeddedAsset* lookup_asset(AssetTable table, std::string_view path);

// The Content-Type for a file, from its extension; unknown types are
// application/octet-stream.
std::string_view content_type_for(std::string_view path);

// The original bytes of an entry; an error when the stored data is damaged.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace vantel::shell
