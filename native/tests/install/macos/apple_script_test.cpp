/*
 * Checks how shell commands are wrapped in AppleScript and how the error output of osascript is
 * read. A word is quoted twice, first for the shell and then as part of an AppleScript string
 * literal, and the receiving side undoes this in reverse order. The first tests compare the quoted
 * text; the next two run the scripts through a fake osascript found first on PATH and look at what
 * reached the program behind it. The last reads sample error texts for a cancelled prompt and a
 * command's exit status.
 */
#include "install/macos/apple_script.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/process.hpp"
#include "support/files.hpp"
#include "support/macos_sandbox.hpp"
#include "support/scoped_env.hpp"
#include "support/scratch_dir.hpp"

namespace vantel::install {
namespace {

namespace fs = std::filesystem;

// Both functions get the same input, so the table shows which characters matter to which language:
// the shell word changes only single quotes, the literal only double quotes, backslashes and line
// breaks.
TEST(AppleScript, QuotesAShellWordAndAStringLiteral) {
  struct Case {
    const char* name;
    std::string text;
    std::string shell_word;
    std::string literal;
  };
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened: it's becomes 'it'\''s'. A line feed stays raw in the shell word
  // but turns into backslash and n in the literal.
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
  // As long as a SHA-256 in hexadecimal, 64 digits.
  const std::string digest(64, 'a');
  for (const std::string path : {"/tmp/Vantel 2.4.1.pkg", "/tmp/a'b\"c.pkg"}) {
    const std::string script = privileged_install_script(path, digest);
    EXPECT_TRUE(script.starts_with("do shell script \"")) << "case: " << path;
    EXPECT_TRUE(
        script.ends_with("\" with prompt \"Vantel Installer needs your password to install Vantel.\""
                         " with administrator privileges"))
        << "case: " << path;
    // The path and the digest only as shell words, inside the one string literal.
    const std::string literal = apple_script_string_literal(shell_single_quoted(path));
    // The outer double quotes are cut off, because the path stands in the middle of a longer
    // literal and not in one of its own.
    EXPECT_NE(script.find(literal.substr(1, literal.size() - 2)), std::string::npos) << "case: " << path;
    EXPECT_NE(script.find("'" + digest + "'"), std::string::npos) << "case: " << path;
    // Holds only because the literal writes line breaks as escapes; a raw one would show up here.
    EXPECT_EQ(script.find('\n'), std::string::npos) << "case: " << path;
  }
}

// The script goes through the fake osascript, which decodes the literal and hands
// the command to /bin/sh: whatever the package's name, root copies it into a
// directory of its own (0700), checks the copy's digest, hands the copy to the
// fake installer (which refuses these bytes, no package) and removes it. A
// copy whose digest differs is never installed.
TEST(AppleScript, InstallerGetsARootOnlyCopyOfTheVerifiedBytes) {
  const test::ScratchDir dir("vantel-applescript");
  const fs::path log = dir / "installer.log";
  const fs::path kept = dir / "kept";
  test::ScopedEnv env;
  // Put before the other directories, so that plain "osascript" finds the fake and no real
  // password prompt appears.
  env.prepend_path((test::fake_macos_tools_dir() / "bin").string());
  env.set("FAKE_INSTALLER_LOG", log.string());
  env.set("FAKE_INSTALLER_KEEP", kept.string());
  env.unset("FAKE_OSASCRIPT_EXIT");

  // The names mix characters special to the shell, to AppleScript or to both, including line
  // breaks, so a missing or swapped quoting step changes the path for at least one of them.
  const std::string names[] = {
      "Vantel.pkg",
      "it's.pkg",
      "'",
      "\"quoted\".pkg",
      "back\\slash\\.pkg",
      "\\\"",
      "$HOME $(id) `id`.pkg",
      "two words\nand a line.pkg",
      "cr\rlf\r\n.pkg",
      "'\"\\$` \n mixed\\'\\\".pkg",
      "安装包 ; exit 0 #.pkg",
      "-starts with a dash.pkg",
  };
  // "abc" and its SHA-256.
  const std::string bytes = "abc";
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  for (const auto& name : names) {
    // Results of the previous round are removed first; otherwise a round in which the installer
    // never ran could pass on the old files.
    fs::remove(log);
    fs::remove_all(kept);
    const fs::path package = dir / name;
    test::write_bytes(package, bytes);
    auto run = platform::run_captured("osascript", {"-e", privileged_install_script(package.native(), digest)},
                                      std::chrono::seconds(60));
    // Says only that osascript could be run. Its exit status is not checked, since the fake
    // installer refuses these bytes.
    ASSERT_TRUE(run) << "case: " << name << ": " << run.error();
    const std::string args = test::read_file(log);
    // The log holds the arguments with a NUL after each. The length of 5 is given because a string
    // made from the bare literal would end at the first NUL; the 23 below is there for the same
    // reason.
    const std::string prefix = std::string("-pkg\0", 5) + "/tmp/vantel-pkg.";
    const std::string suffix = std::string("/package.pkg\0-target\0/\0", 23);
    ASSERT_TRUE(args.starts_with(prefix) && args.ends_with(suffix)) << "case: " << name << ": " << args;
    // Cuts 5 bytes in front and 11 behind, leaving the path of the copy, such as
    // /tmp/vantel-pkg.X/package.pkg.
    const fs::path copy = args.substr(5, args.size() - 5 - std::string_view("\0-target\0/\0", 11).size());
    EXPECT_EQ(test::read_file(kept / "package"), bytes) << "case: " << name;
    // The owner is the user running the test, as the fake does not switch to root; 700 is the
    // directory's mode.
    EXPECT_EQ(test::read_file(kept / "directory"), std::to_string(::geteuid()) + " 700\n") << "case: " << name;
    EXPECT_FALSE(fs::exists(copy.parent_path())) << "case: " << name << ": the copy is left behind";
  }

  // Without this the log of the last round would still exist and the final check would fail.
  fs::remove(log);
  const fs::path package = dir / "Vantel.pkg";
  // As long as "abc", so only the digest tells the two apart.
  test::write_bytes(package, "abd");
  auto run = platform::run_captured("osascript", {"-e", privileged_install_script(package.native(), digest)},
                                    std::chrono::seconds(60));
  ASSERT_TRUE(run) << run.error();
  EXPECT_FALSE(run->status.success());
  EXPECT_NE(run->standard_error.find(kCopyMismatchMarker), std::string::npos) << run->standard_error;
  EXPECT_FALSE(fs::exists(log)) << "a copy that differs was installed";
}

// The privileged copy's command through the same fake osascript: every word
// reaches the program as one unchanged argument.
TEST(AppleScript, PrivilegedCommandWordsReachTheProgramUnchanged) {
  const test::ScratchDir dir("vantel-applescript");
  const fs::path log = dir / "args.log";
  const fs::path program = dir / "it's a \"program\"";
  // Writes each argument followed by a NUL, so line breaks inside an argument and an empty
  // argument stay recognizable.
  test::write_bytes(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + log.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  test::ScopedEnv env;
  env.prepend_path((test::fake_macos_tools_dir() / "bin").string());
  env.unset("FAKE_OSASCRIPT_EXIT");
  // Covers spaces, both kinds of quotes, a command substitution, an empty word and a line break.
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
  // The status is the number in the closing parentheses: in the failed command it is 3, neither
  // the 42 of the position nor the 1 in the message. Without digits there is no status.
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
