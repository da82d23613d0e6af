/*
 * Checks the script for a privileged install first as text, then by running it. The text tests
 * compare the two quoting helpers and the finished statement with exact strings. The last test
 * puts fake macOS tools first on PATH and compares the arguments the installer recorded with the
 * path that went in.
 */
#include "install/apple_script.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process.hpp"
#include "support/macos_sandbox.hpp"

namespace vantel {
namespace {

namespace fs = std::filesystem;

TEST(AppleScript, QuotesAShellWordAndAStringLiteral) {
  struct Case {
    const char* name;
    std::string text;
    std::string shell_word;
    std::string literal;
  };
  // Inside single quotes the shell has no escape, so each quote closes the word, adds \' and opens
  // it again: it's becomes 'it'\''s'. The AppleScript literal instead escapes double quotes,
  // backslashes and line breaks.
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
  // Shell quoting comes first and the literal's escaping second: a'b turns into a'\''b, whose
  // backslash is then doubled, while the double quote gains its backslash only in the second step.
  EXPECT_EQ(privileged_install_script("/tmp/a'b\"c.pkg"),
            "do shell script \"installer -pkg '/tmp/a'\\\\''b\\\"c.pkg' -target /\"" + prompt +
                " with administrator privileges");
}

// The script goes through the fake osascript, which decodes the literal and hands
// the command to /bin/sh, which calls the fake installer: the path must arrive
// as one unchanged argument. The packages do not exist, so nothing is installed.
TEST(AppleScript, PackagePathReachesInstallerUnchanged) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir_name[] = "/tmp/vantel-applescript-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_name), nullptr);
  const fs::path dir = dir_name;
  const fs::path log = dir / "installer.log";
  // Copied into a string, since setenv may invalidate what getenv returned.
  const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ((test::fake_macos_tools_dir() / "bin").string() + ":" + saved_path).c_str(), 1);
  ::setenv("FAKE_INSTALLER_LOG", log.c_str(), 1);
  ::unsetenv("FAKE_OSASCRIPT_EXIT");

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
    // Without this, a run that never reached the installer would be judged by the previous case's
    // record.
    fs::remove(log);
    auto run = platform::run_to_completion("osascript", {"-e", privileged_install_script(path)});
    ASSERT_TRUE(run) << "case: " << path << ": " << run.error();
    std::ifstream in(log, std::ios::binary);
    const std::string recorded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each argument ends in a NUL, so line breaks inside a path cannot pass for separators. The
    // NULs are added as characters because a C string literal would be cut at the first one.
    EXPECT_EQ(recorded, "-pkg" + std::string(1, '\0') + path + '\0' + "-target" + '\0' + "/" + '\0')
        << "case: " << path;
  }

  ::setenv("PATH", saved_path.c_str(), 1);
  ::unsetenv("FAKE_INSTALLER_LOG");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantel
