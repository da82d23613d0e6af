#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <time.h>

#include "platform/result.hpp"

namespace vantel::platform {

// What differs between the systems the program runs on. One definition per
// system (system_linux.cpp, system_macos.cpp), chosen by the build; the rest
// of the program never asks which system it is on.

// The running program's absolute path, symbolic links resolved.
Result<std::filesystem::path> executable_path();

// The directory under which per-user programs keep their state:
// $XDG_CONFIG_HOME or <home>/.config on Linux, <home>/Library/Application
// Support on macOS. nullopt when no home directory is known.
std::optional<std::filesystem::path> user_config_dir();

// Where temporary files go when TMPDIR is unset or empty: /tmp on Linux, the
// per-user temporary directory on macOS (falling back to /tmp).
std::filesystem::path default_temp_dir();

// Writes the file's data through to the storage device: F_FULLFSYNC on macOS
// (fsync where the file system refuses it), fsync elsewhere. Errors are the OS
// description.
Result<void> sync_to_storage(int fd);

// What tells a file apart from another one written at its path since.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // the last modification, in nanoseconds since the epoch
  std::uint64_t size = 0;
};

// The last modification time a stat call reported; each system names that
// member its own way. Every reader of that time goes through here.
timespec modification_time(const struct stat& info);

// The identity of the regular file at `path`, a final symbolic link not
// followed; nullopt when no regular file is there.
std::optional<FileIdentity> regular_file_identity(const std::filesystem::path& path);

// Names the calling thread for debuggers and crash reports; names longer than
// the system allows are cut. Best effort.
void name_this_thread(const char* name);

}  // namespace vantel::platform
