#include "tracking/client_id.hpp"

#include <fcntl.h>
#include <map>
#include <mutex>

#include "platform/file_io.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_text.hpp"
#include "platform/uuid.hpp"
#include "tracking/state_file.hpp"

namespace vantel::tracking {

namespace {

// <state_dir>/ga_client_id.
std::filesystem::path client_id_path(const std::filesystem::path& state_dir) { return state_dir / "ga_client_id"; }

// More than an identifier with generous white space around it; a longer file
// cannot hold one.
constexpr std::size_t kMaxClientIdFile = 4096;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 36 characters: lowercase hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by hyphens.
bool is_canonical_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The groups 8-4-4-4-12 put hyphens at offsets 8, 13, 18 and 23; with 32 digits that makes 36
    // characters.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !is_lower_hex(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string load_or_create_client_id(const std::filesystem::path& file) {
  bool replacing = false;
  if (auto stored = read_state_file_start(file, kMaxClientIdFile + 1)) {
    const auto trimmed = platform::is_valid_utf8(*stored) ? platform::trim_unicode_whitespace(*stored) : *stored;
    if (stored->size() <= kMaxClientIdFile && is_canonical_uuid(trimmed)) return std::string(trimmed);
    replacing = !platform::is_blank(*stored);
  }
  std::string fresh = platform::random_uuid_v4();
  if (replacing) platform::log_line("[TRACK] ga_client_id is not a canonical UUID, replaced by " + fresh);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (auto fd = open_state_file(file, O_WRONLY | O_CREAT | O_TRUNC)) (void)platform::write_all(fd->get(), fresh);
  return fresh;
}

const std::string& client_id(const std::filesystem::path& state_dir) {
  struct Loaded {
    std::mutex mutex;
    std::map<std::filesystem::path, std::string> ids;  // nodes never move
  };
  // Never destroyed: detached report threads may read it while the process exits.
  static auto* const loaded = new Loaded;
  // Held through the load as well, so two first callers cannot each create an identifier. Callers
  // for other directories wait too.
  std::lock_guard lock(loaded->mutex);
  auto found = loaded->ids.find(state_dir);
  if (found == loaded->ids.end()) {
    found = loaded->ids.emplace(state_dir, load_or_create_client_id(client_id_path(state_dir))).first;
  }
  // The reference stays valid after the lock is released, because entries are never erased or
  // changed.
  return found->second;
}

}  // namespace vantel::tracking
