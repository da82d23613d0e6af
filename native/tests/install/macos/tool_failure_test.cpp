/*
 * Checks the text tool_failure_text builds from an exit status and a tool's standard error. The
 * status comes first, then the message folded onto one line and cut after 1024 bytes with an
 * ellipsis. A table of messages runs through one loop with the same status, and a death by signal
 * is checked after it.
 */
#include "install/macos/tool_failure.hpp"

#include <gtest/gtest.h>
#include <string>

namespace vantel::install {
namespace {

TEST(ToolFailureText, StatusThenTheToolsMessageOnOneBoundedLine) {
  const platform::ExitStatus failed{.exited = true, .code = 1};
  std::string cjk;
  for (int i = 0; i < 400; ++i) cjk += "卸";  // 1200 bytes
  struct Case {
    const char* name;
    std::string standard_error;
    std::string text;
  };
  // After 1023 bytes a line break still fits, though it prints as two bytes, and so does a C1
  // control, which becomes one blank. A wider character does not: 341 three-byte characters fill
  // 1023 bytes, so the next is dropped whole. Literals are split after a hex escape because it
  // would swallow a following hex digit such as d, e or b.
  const Case cases[] = {
      {"no message", "", "exit status: 1"},
      {"white space only", " \n\t\n", "exit status: 1"},
      {"one line, trimmed", "hdiutil: attach failed - image not recognized\n",
       "exit status: 1: hdiutil: attach failed - image not recognized"},
      {"line breaks joined", "first\r\nsecond\n\nthird\n", "exit status: 1: first; second; third"},
      {"control characters blanked",
       "a\x1b[2Jb\tc\x7f"
       "d\xC2\x85"
       "e",
       "exit status: 1: a [2Jb c d e"},
      {"malformed bytes replaced", "bad \xFF byte", "exit status: 1: bad \xEF\xBF\xBD byte"},
      {"cut after 1 KiB", std::string(2000, 'a'), "exit status: 1: " + std::string(1024, 'a') + "…"},
      {"cut never splits a character", cjk, "exit status: 1: " + cjk.substr(0, 1023) + "…"},
      {"cut inside a two-byte character", std::string(1023, 'a') + "éé",
       "exit status: 1: " + std::string(1023, 'a') + "…"},
      {"cut inside a four-byte character",
       std::string(1022, 'a') + "\xF0\x9F\x98\x80"
                                "b",
       "exit status: 1: " + std::string(1022, 'a') + "…"},
      {"character ending at the limit kept", std::string(1021, 'a') + "卸b",
       "exit status: 1: " + std::string(1021, 'a') + "卸…"},
      {"line break at the limit", std::string(1023, 'a') + "\nb", "exit status: 1: " + std::string(1023, 'a') + "; …"},
      {"C1 control character at the limit", std::string(1023, 'a') + "\xC2\x85" + "b",
       "exit status: 1: " + std::string(1023, 'a') + " …"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_failure_text(failed, c.standard_error), c.text) << "case: " << c.name;
  }
  // Without a normal exit the code is a signal number, printed with its name.
  EXPECT_EQ(tool_failure_text({.exited = false, .code = 9}, "killed\n"), "signal: 9 (Killed): killed");
}

}  // namespace
}  // namespace vantel::install
