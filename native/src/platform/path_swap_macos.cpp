// macOS only: the macOS side of platform/path_swap.hpp.
#include "platform/path_swap.hpp"

#include <cerrno>
#include <cstdio>

#include "platform/os_error.hpp"

namespace vantel::platform {

Result<bool> swap_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_SWAP) == 0) return true;
  // ENOENT leaves open which of the two names is missing; other errors end the call at once.
  if (errno != ENOENT) return fail(last_os_error_text());
  // If `from` is the missing one, this call fails as well.
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return false;
  return fail(last_os_error_text());
}

}  // namespace vantel::platform
