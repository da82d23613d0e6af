#include "install/macos/apple_script.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/process.hpp"
#include "support/files.hpp"
#include "support/macos_sandbox.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;

TEST(AppleScript, QuotesAShellWordAndAStringLiteral) {
  struct Case {
    const char* name;
    std::string text;
    std::string shell_word;
    std::string literal;
  };
  const Case cases[] = {
      {"plain", "/tmp/Vantel.pkg", "'/tmp/Vantel.pkg'", "\"/tmp/Vantel.pkg\""},
      {"empty", "", "''", "\"\""},
      {"single quotes", "it's ''", "'it'\\''s '\\'''\\'''", "\"it's ''\""},
      {"double quote and backslash", "a\"b\\c", "'a\"b\\c'", "\"a\\\"b\\\\c\""},
      {"line breaks", "a\nb\rc", "'a\nb\rc'", "\"a\\nb\\rc\""},
      {"shell syntax stays literal", "$HOME `id` $(id) ; *", "'$HOME `id` $(id) ; *'", "\"$HOME `id` $(id) ; *\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell_single_quoted(c.text), c.shell_word) << "case: " << c.name;
    EXPECT_EQ(apple_script_string_literal(c.text), c.literal) << "case: " << c.name;
  }
}

TEST(AppleScript, PrivilegedInstallScriptIsOneStatement) {
  const std::string prompt = " with prompt \"Vantel Installer needs your password to install Vantel.\"";
  EXPECT_EQ(privileged_install_script("/tmp/Vantel 2.4.1.pkg"),
            "do shell script \"installer -pkg '/tmp/Vantel 2.4.1.pkg' -target /\"" + prompt +
                " with administrator privileges");
  EXPECT_EQ(privileged_install_script("/tmp/a'b\"c.pkg"),
            "do shell script \"installer -pkg '/tmp/a'\\\\''b\\\"c.pkg' -target /\"" + prompt +
                " with administrator privileges");
}

// The script goes through the fake osascript, which decodes the literal and hands
// the command to /bin/sh, which calls the fake installer: the path must arrive
// as one unchanged argument. The packages do not exist, so nothing is installed.
TEST(AppleScript, PackagePathReachesInstallerUnchanged) {
  const test::ScratchDir dir("vantel-applescript");
  const fs::path log = dir / "installer.log";
  test::ScopedEnv env;
  env.prepend_path((test::fake_macos_tools_dir() / "bin").string());
  env.set("FAKE_INSTALLER_LOG", log.string());
  env.unset("FAKE_OSASCRIPT_EXIT");

  const std::string paths[] = {
      "/tmp/Vantel.pkg",
      "/tmp/it's.pkg",
      "/tmp/'",
      "/tmp/\"quoted\".pkg",
      "/tmp/back\\slash\\.pkg",
      "/tmp/\\\"",
      "/tmp/$HOME $(id) `id`.pkg",
      "/tmp/two words\nand a line.pkg",
      "/tmp/cr\rlf\r\n.pkg",
      "/tmp/'\"\\$` \n mixed\\'\\\".pkg",
      "/tmp/安装包 ; exit 0 #.pkg",
  };
  for (const auto& path : paths) {
    fs::remove(log);
    auto run = platform::run_to_completion("osascript", {"-e", privileged_install_script(path)});
    ASSERT_TRUE(run) << "case: " << path << ": " << run.error();
    EXPECT_EQ(test::read_file(log), "-pkg" + std::string(1, '\0') + path + '\0' + "-target" + '\0' + "/" + '\0')
        << "case: " << path;
  }
}

}  // namespace
}  // namespace vantel::install
