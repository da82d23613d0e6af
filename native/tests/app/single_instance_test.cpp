// One installer at a time: the lock in the state directory.
#include "app/single_instance.hpp"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::app {
namespace {

namespace fs = std::filesystem;

// The first claim holds the lock for the process's life; a claim from another
// process then learns it is second and who holds the lock. The second claim
// runs in a forked child, since a claim that succeeds is never given back.
TEST(SingleInstance, SecondClaimLearnsItIsSecondAndWhoIsFirst) {
  const test::ScratchDir dir("vantel-instance");
  const fs::path state_dir = dir / "config/vantel-installer";
  auto first = claim_single_instance(state_dir);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->first);
  EXPECT_EQ(test::read_file(state_dir / "installer.lock"), std::to_string(::getpid()) + "\n");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto second = claim_single_instance(state_dir);
    ::_exit(!second ? 10 : second->first ? 11 : second->holder != ::getppid() ? 12 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: failed, 11: also first, 12: another holder";
}

// A link planted at the lock file's name is never followed.
TEST(SingleInstance, LinkAtTheLockFilesNameIsRefused) {
  const test::ScratchDir dir("vantel-instance");
  const fs::path state_dir = dir / "vantel-installer";
  fs::create_directories(state_dir);
  test::write_bytes(dir / "elsewhere", "keep");
  fs::create_symlink(dir / "elsewhere", state_dir / "installer.lock");
  auto claim = claim_single_instance(state_dir);
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error(), platform::os_error_text(ELOOP));
  EXPECT_EQ(test::read_file(dir / "elsewhere"), "keep");
}

}  // namespace
}  // namespace vantel::app
