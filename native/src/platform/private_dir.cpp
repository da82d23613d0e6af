#include "platform/private_dir.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::platform {

Result<void> ensure_private_directory(const std::filesystem::path& directory) {
  std::error_code error;
  if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path(), error);
  if (error) return fail(os_error_text(error.value()));
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return fail(last_os_error_text());
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0) return fail(last_os_error_text());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("不是当前用户自己的目录: " + debug_quoted(directory.native()));
  }
  if ((info.st_mode & 077) != 0 && ::chmod(directory.c_str(), 0700) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vantel::platform
