#pragma once
#include <cstdint>
#include <filesystem>

#include "install/failure.hpp"

namespace vantel::install {

// Bytes a copy of the tree at `root` takes: each file rounded up to whole
// 4 KiB blocks, plus a block for each folder and link. Entries that cannot be
// read count as nothing.
std::uint64_t bytes_to_copy(const std::filesystem::path& root);

// Why a copy into `folder` failed, asked of the folder's volume after the
// fact (cp reports only through its exit status): ReadOnly when it is
// read-only, Permission when this process cannot write it, Space when fewer than `still_needed` bytes
// or no file entries are left, else Other.
FailureKind failed_copy_kind(const std::filesystem::path& folder, std::uint64_t still_needed);

}  // namespace vantel::install
