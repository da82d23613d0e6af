#pragma once
#include <webkit2/webkit2.h>

#include "shell/asset_table.hpp"

namespace vantel::shell::gtk {

// Serves `*table` under the application scheme of `context`. The table must
// outlive the context (both live until the process ends).
void register_asset_scheme(WebKitWebContext* context, const AssetTable* table);

}  // namespace vantel::shell::gtk
