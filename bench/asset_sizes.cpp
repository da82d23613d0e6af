// Prints the embedded page table: one line per file, "<path> <size> <compressed size>".
#include <cstdio>
#include <string>

#include "app/page_assets.hpp"

int main() {
  for (const auto& asset : vantel::app::page_assets()) {
    const std::string path(asset.path);
    std::printf("%s %zu %zu\n", path.c_str(), asset.size, asset.compressed_size);
  }
  return 0;
}
