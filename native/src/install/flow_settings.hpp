#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "channel/resources.hpp"
#include "install/download/network_limits.hpp"
#include "platform/clock.hpp"
#include "tracking/track_install_event.hpp"

namespace vantel::install {

// Everything the install flow and its reports take from the build settings;
// app/ fills it, tests pass their own.
struct FlowSettings {
  channel::ResourceLocations resources;
  std::string api_base;
  // The publisher the installed code must come from; empty: any valid signature.
  std::string team_id;
  // Where a disk image's application goes; a development build may choose a scratch folder.
  std::filesystem::path applications_dir = "/Applications";
  // The program that runs the staged copy as the administrator
  // (`--staged-copy`); empty: this program itself.
  std::filesystem::path privileged_copy_program;
  // The only CA the package download trusts; empty: the system's. A release has none.
  std::string dev_ca_file;
  tracking::TrackingSettings tracking;
  // How long the flow waits for the success report before it installs anyway.
  std::chrono::milliseconds success_report_budget{3000};
  NetworkLimits network;
  // What the flow's durations, retry waits and event pacing read and wait on.
  std::shared_ptr<platform::Clock> clock = platform::real_clock();
  // The user's preferred languages, most preferred first, read once at start.
  std::vector<std::string> preferred_languages;
};

}  // namespace vantel::install
