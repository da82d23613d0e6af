// A download address, as the version and the package file name are taken from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "install/download/package_download.hpp"
#include "install/download/version_lookup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const size_t slash = url.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);

  const auto version = vantel::install::extract_version_from_url(url);
  if (version) {
    // A run of digits and dots from the segment's first digit on, and the longest one.
    const size_t first_digit = segment.find_first_of("0123456789");
    VANTEL_FUZZ_CHECK(first_digit != std::string_view::npos);
    VANTEL_FUZZ_CHECK(segment.substr(first_digit).starts_with(*version));
    VANTEL_FUZZ_CHECK(version->find_first_not_of("0123456789.") == std::string::npos);
    const size_t after = first_digit + version->size();
    VANTEL_FUZZ_CHECK(after == segment.size() ||
                      std::string_view("0123456789.").find(segment[after]) == std::string_view::npos);
  } else {
    VANTEL_FUZZ_CHECK(segment.find_first_of("0123456789") == std::string_view::npos);
  }

  // The file name never leaves the temporary directory: it is the last segment
  // of the address once the query and fragment are gone, and holds no "/".
  const std::string name = vantel::install::package_file_name(url);
  VANTEL_FUZZ_CHECK(name.find_first_of("/?#") == std::string::npos);
  const std::string_view path = url.substr(0, url.find_first_of("?#"));
  VANTEL_FUZZ_CHECK(path.ends_with(name));
  VANTEL_FUZZ_CHECK(name.size() == path.size() || path[path.size() - name.size() - 1] == '/');
  return 0;
}
