#include "app/commands.hpp"

namespace vantel::app {

namespace {

// Synchronous, on the main thread: answer with the ChannelInfo or reject with
// the error text as a JSON string. Not wired to the channel module yet.
bool answer_get_channel_info(shell::Invocation&) { return false; }

// Moves the invocation into a detached task that runs download_app and answers
// when it ends. Not wired to the install flow yet.
bool start_download_app(shell::Invocation&) { return false; }

}  // namespace

bool dispatch_command(shell::Invocation invocation) {
  if (invocation.command() == "get_channel_info") return answer_get_channel_info(invocation);
  if (invocation.command() == "download_app") return start_download_app(invocation);
  return false;
}

}  // namespace vantel::app
