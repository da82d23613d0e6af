#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantel::test {

// A body or queue line as the installer's first version wrote it: the five
// parameters only, none of the members added since (report id, session,
// time stamps, ...), so that tests of which reports went where need not know
// the random and timed parts. Text that is no payload stays as it is.
std::string first_version_form(std::string_view text);
std::vector<std::string> first_version_forms(const std::vector<std::string>& texts);

}  // namespace vantel::test
