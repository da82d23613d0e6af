// Linux (and any system but macOS): libcurl's own defaults stay, which already follow
// the system (the environment's proxy variables, the distribution's CA bundle).
#include "platform/system_network.hpp"

namespace vantel::platform {

std::string apply_system_network(CURL*, std::string_view) { return {}; }

}  // namespace vantel::platform
