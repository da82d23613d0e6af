#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "install/failure.hpp"
#include "platform/process.hpp"

namespace vantel::install {

// How long each tool of the installation may run before it is ended and its
// step fails. Tests shorten them.
struct ToolLimits {
  std::chrono::milliseconds attach{std::chrono::minutes(5)};   // hdiutil attach
  std::chrono::milliseconds info{std::chrono::minutes(2)};     // hdiutil info
  std::chrono::milliseconds detach{std::chrono::minutes(2)};   // hdiutil detach
  std::chrono::milliseconds check{std::chrono::minutes(2)};    // codesign, spctl, pkgutil
  std::chrono::milliseconds copy{std::chrono::minutes(10)};    // cp
  std::chrono::milliseconds install{std::chrono::minutes(5)};  // osascript and the installer it runs
  std::chrono::milliseconds launch{std::chrono::seconds(10)};  // open
  // A volume just used is often still busy for a moment: the detach after the
  // copy is tried this many times this far apart, then once with -force.
  int detach_tries = 3;
  std::chrono::milliseconds detach_pause{std::chrono::seconds(1)};
};

// "hdiutil attach 在 300 秒内没有结束": the tool (with its verb, when its first
// argument is one) and the limit in whole seconds, rounded up.
std::string tool_timeout_text(const std::string& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds limit);

// platform::run_watched and run_captured within `limit`; a tool still running
// when it passes has been ended, and the error is tool_timeout_text. Errors
// have the kind Other; a step that knows better says so.
FlowResult<platform::WatchedRun> run_tool(const std::string& program, const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit);
FlowResult<platform::CapturedRun> capture_tool(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::milliseconds limit);

}  // namespace vantel::install
