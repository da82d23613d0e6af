#pragma once
#include <atomic>
#include <httplib.h>

#include "standin_options.hpp"

namespace vantel::standin {

// GET /packages/<name>: streams the package file from disk, a slice at a time,
// at the speed and with the fault the options choose. Transfers give up once
// `stopping` is set. `stopping` must outlive the server.
void add_package_host(httplib::Server& server, const Options& options, const std::atomic<bool>& stopping);

}  // namespace vantel::standin
