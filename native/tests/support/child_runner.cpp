/*
 * Starts a child with posix_spawn, output and errors going to one file, and waits for it by pid.
 * spawn_child returns once the child is started and keeps no record of it, so the caller must pass
 * the pid to wait_child to have it reaped.
 */
#include "support/child_runner.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace vantel::test {

pid_t spawn_child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                  const std::filesystem::path& output_file) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool overridden = false;
    for (auto& extra : extra_env) {
      // The name keeps its '=', so overriding PATH does not also drop PATHEXT.
      auto name = extra.substr(0, extra.find('=') + 1);
      if (text.starts_with(name)) overridden = true;
    }
    if (!overridden) env.emplace_back(text);
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());

  std::vector<char*> argv_ptrs;
  for (auto& arg : argv) argv_ptrs.push_back(const_cast<char*>(arg.c_str()));
  argv_ptrs.push_back(nullptr);
  std::vector<char*> env_ptrs;
  for (auto& entry : env) env_ptrs.push_back(entry.data());
  env_ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open: the duplicate shares that descriptor's file offset, so errors and output
  // do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv_ptrs[0], &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(error));
  return pid;
}

int wait_child(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR tries again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

}  // namespace vantel::test
