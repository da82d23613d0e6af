#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace vantel::platform {

// Puts what stands at `from` at `to` in one step of the file system, so that
// `to` never names a half state: when something stands at `to`, the two trade
// places (the earlier one is then at `from`); otherwise `from` is renamed to
// `to`, never over something that appeared there meanwhile. True when
// something was swapped out. One definition per system (path_swap_linux.cpp:
// renameat2 RENAME_EXCHANGE, path_swap_macos.cpp: renamex_np RENAME_SWAP).
// Errors are the OS description.
Result<bool> swap_into_place(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vantel::platform
