#include "install/macos/tool_run.hpp"

namespace vantel::install {

std::string tool_timeout_text(const std::string& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds limit) {
  std::string tool = program;
  // A verb such as attach or detach, not an option or a path.
  if (!args.empty() && !args.front().empty() && args.front().find_first_of("-/") == std::string::npos) {
    tool += " " + args.front();
  }
  const auto seconds = (limit.count() + 999) / 1000;
  return tool + " 在 " + std::to_string(seconds) + " 秒内没有结束";
}

FlowResult<platform::WatchedRun> run_tool(const std::string& program, const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit) {
  auto run = platform::run_watched(program, args, limit);
  if (!run) return flow_fail(std::move(run.error()));
  if (run->timed_out) return flow_fail(tool_timeout_text(program, args, limit));
  return std::move(*run);
}

FlowResult<platform::CapturedRun> capture_tool(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::milliseconds limit) {
  auto run = platform::run_captured(program, args, limit);
  if (!run) return flow_fail(std::move(run.error()));
  if (run->timed_out) return flow_fail(tool_timeout_text(program, args, limit));
  return std::move(*run);
}

}  // namespace vantel::install
