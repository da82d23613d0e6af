#pragma once
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantel::test {

// Starts `argv` (argv[0] a path) with this process's environment plus
// `extra_env` ("NAME=value", overriding), its standard output and error
// written to `output_file`.
pid_t spawn_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                  const std::filesystem::path& output_file);

// Waits for the child; the raw wait status.
int wait_child(pid_t pid);

}  // namespace vantel::test
