#pragma once
#include <expected>
#include <string>

namespace vantel {

// Errors travel as the system's own texts; callers pass them on or wrap them.
template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace vantel
