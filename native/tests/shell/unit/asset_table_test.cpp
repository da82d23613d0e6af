/*
 * Tests how an embedded file is found, labelled and unpacked. Lookup tries a chain of names for a
 * request path and ends at the page document, the content type comes from the path's extension,
 * and decompression checks the result against the size the entry declares. The tables are built by
 * hand, and the compressed input is made here with the Brotli encoder, so no built page is needed.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantel::shell {
namespace {

// The entry has no bytes and zero sizes, since the lookup tests compare nothing but paths.
EmbeddedAsset named(std::string_view path) { return {path, nullptr, 0, 0}; }

// With this table "/docs" has no exact entry and no "/docs.html", so it ends at
// "/docs/index.html", while "/guide" stops at the exact entry although "/guide.html" exists too.
// Matching respects case, so "/ABOUT.HTML" drops through to "/index.html".
TEST(AssetLookup, FallsBackThroughHtmlIndexAndThePageDocument) {
  const std::vector<EmbeddedAsset> table{named("/index.html"),    named("/about.html"), named("/docs/index.html"),
                                         named("/assets/app.js"), named("/guide"),      named("/guide.html")};
  struct Case {
    const char* name;
    std::string_view path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"exact file", "/assets/app.js", "/assets/app.js"},
      {"exact html", "/about.html", "/about.html"},
      {"html appended", "/about", "/about.html"},
      {"directory index", "/docs", "/docs/index.html"},
      {"directory index with slash", "/docs/", "/docs/index.html"},
      {"exact wins over html", "/guide", "/guide"},
      {"root", "/", "/index.html"},
      {"empty path", "", "/index.html"},
      {"missing file", "/assets/index-0000.js", "/index.html"},
      {"missing directory", "/nowhere/", "/index.html"},
      {"no leading slash", "assets/app.js", "/assets/app.js"},
      {"case matters", "/ABOUT.HTML", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto* hit = lookup_asset(table, c.path);
    ASSERT_NE(hit, nullptr) << "case: " << c.name;
    EXPECT_EQ(hit->path, c.expected) << "case: " << c.name;
  }
}

// The last fallback is itself a table entry, so callers must handle null when "/index.html" is
// absent or the table is empty.
TEST(AssetLookup, WithoutThePageDocumentAMissingPathHasNoAnswer) {
  const std::vector<EmbeddedAsset> table{named("/app.js")};
  EXPECT_EQ(lookup_asset(table, "/missing"), nullptr);
  EXPECT_EQ(lookup_asset({}, "/index.html"), nullptr);
}

// Unlike lookup, the extension is matched without regard to case. A dot in a directory does not
// count: "/v1.2/README" has no extension and gets the generic type.
TEST(AssetContentType, FollowsTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-3f2a.js", "text/javascript"},
      {"/assets/index-3f2a.css", "text/css"},
      {"/install-pic1.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
      {"/LOGO.SVG", "image/svg+xml"},
      {"/data.json", "application/json"},
      {"/font.woff2", "font/woff2"},
      {"/README", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream"},
      {"/archive.tar.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << "case: " << c.path;
}

std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  // The encoder reads size as the room available and overwrites it with the length written, which
  // the resize below then cuts to.
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(AssetDecompress, GivesTheOriginalBytesOrReportsDamage) {
  // The explicit length 24 keeps the embedded zero byte: 15 characters of doctype, the zero, 6 of
  // "binary", the 0xff byte and the literal's terminator. With the run of x the original is 5024
  // bytes, so the wrong declared sizes below are 5023 and 5025.
  const std::string original = std::string("<!doctype html>\0binary\xff", 24) + std::string(5000, 'x');
  const std::string packed = brotli(original);
  const std::string truncated = packed.substr(0, packed.size() / 2);
  const std::string empty_packed = brotli("");

  struct Case {
    const char* name;
    const std::string& data;
    size_t size;
    bool ok;
  };
  const Case cases[] = {
      {"intact", packed, original.size(), true},
      {"empty file", empty_packed, 0, true},
      {"truncated data", truncated, original.size(), false},
      {"declared size too small", packed, original.size() - 1, false},
      {"declared size too large", packed, original.size() + 1, false},
  };
  for (const auto& c : cases) {
    EmbeddedAsset asset{"/file.bin", reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(), c.size};
    auto result = decompress_asset(asset);
    EXPECT_EQ(result.has_value(), c.ok) << "case: " << c.name;
    if (result && c.size == original.size()) {
      EXPECT_EQ(*result, original) << "case: " << c.name;
    }
    if (!result) {
      EXPECT_EQ(result.error(), "the embedded file /file.bin is damaged") << "case: " << c.name;
    }
  }
}

}  // namespace
}  // namespace vantel::shell
