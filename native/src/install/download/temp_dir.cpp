#include "install/download/temp_dir.hpp"

#include <cstdlib>

#include "platform/system.hpp"

namespace vantel::install {

std::filesystem::path temporary_directory() {
  // An empty TMPDIR would make a relative path and scatter packages into the
  // working directory.
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) return tmpdir;
  return platform::default_temp_dir();
}

}  // namespace vantel::install
