#pragma once
#include <filesystem>
#include <sys/types.h>

#include "platform/result.hpp"

namespace vantel::app {

struct InstanceClaim {
  bool first = true;  // false: another installer of this user runs
  pid_t holder = 0;   // that installer's process id, when it wrote one
};

// One installer at a time per user: an exclusive lock on
// <state_dir>/installer.lock, taken without waiting and then held until the
// process ends, with the holder's process id written in the file. Creates the
// state directory when it is missing. The error is the OS description, or a
// text of ours when the lock file is not a regular file of ours.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& state_dir);

}  // namespace vantel::app
