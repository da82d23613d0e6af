#include "install/macos/apple_script.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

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

// The privileged copy's command through the same fake osascript: every word
// reaches the program as one unchanged argument.
TEST(AppleScript, PrivilegedCommandWordsReachTheProgramUnchanged) {
  const test::ScratchDir dir("vantel-applescript");
  const fs::path log = dir / "args.log";
  const fs::path program = dir / "it's a \"program\"";
  test::write_bytes(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + log.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  test::ScopedEnv env;
  env.prepend_path((test::fake_macos_tools_dir() / "bin").string());
  env.unset("FAKE_OSASCRIPT_EXIT");
  const std::vector<std::string> args = {"--staged-copy", "/Volumes/Vantel 2.4.1/it's $(id).app",
                                         "/Applications/Vantel.app", "", "a\nb\\\"c"};
  auto run = platform::run_to_completion("osascript", {"-e", privileged_command_script(program.native(), args)});
  ASSERT_TRUE(run) << run.error();
  std::string expected;
  for (const auto& arg : args) expected += arg + '\0';
  EXPECT_EQ(test::read_file(log), expected);
}

TEST(AppleScript, ReadsACancelledPromptAndAFailedCommandsStatus) {
  struct Case {
    const char* name;
    std::string standard_error;
    bool cancelled;
    std::optional<int> status;
  };
  const Case cases[] = {
      {"cancelled prompt", "0:0: execution error: User canceled. (-128)\n", true, -128},
      {"failed command", "0:42: execution error: 复制到 Applications 失败: exit status: 1 (3)\n", false, 3},
      {"no number", "0:0: syntax error: expected exactly\n", false, std::nullopt},
      {"empty", "", false, std::nullopt},
      {"parenthesis without digits", "execution error: odd ()", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apple_script_prompt_cancelled(c.standard_error), c.cancelled) << "case: " << c.name;
    EXPECT_EQ(apple_script_command_status(c.standard_error), c.status) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace vantel::install
