// Linux only: the Linux side of platform/path_swap.hpp.
#include "platform/path_swap.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "platform/os_error.hpp"

namespace vantel::platform {

// Exchanging needs both names to exist, so ENOENT only says that one of them is missing.
Result<bool> swap_into_place(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != ENOENT) return fail(last_os_error_text());
  // A missing `from` fails here again with ENOENT, so false is returned only after a real rename.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return false;
  return fail(last_os_error_text());
}

}  // namespace vantel::platform
