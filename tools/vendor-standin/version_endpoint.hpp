#pragma once
#include <httplib.h>

#include "standin_options.hpp"

namespace vantel::standin {

// GET /api/new-version: answers with the address of the package this stand-in
// serves on `port`, or with the reply the options ask for.
void add_version_endpoint(httplib::Server& server, const Options& options, int port);

}  // namespace vantel::standin
