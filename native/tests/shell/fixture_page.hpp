#pragma once
#include "shell/asset_table.hpp"

namespace vantel::test {

// native/tests/fixtures/shell-page, embedded by the build like the real page.
shell::AssetTable fixture_page_assets();

}  // namespace vantel::test
