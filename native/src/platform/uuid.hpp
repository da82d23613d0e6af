#pragma once
#include <string>

namespace vantel::platform {

// A random version-4 UUID in canonical form: 36 characters, lowercase hex in
// groups of 8-4-4-4-12. The bits come from getentropy, which blocks only until
// the kernel's pool is first seeded; a system without it ends the process.
std::string random_uuid_v4();

}  // namespace vantel::platform
