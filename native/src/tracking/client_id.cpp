#include "tracking/client_id.hpp"

#include "platform/uuid.hpp"
#include "platform/file_io.hpp"
#include "tracking/state_dir.hpp"
#include "platform/text_decode.hpp"
#include "platform/utf8_text.hpp"

namespace vantel::tracking {

std::filesystem::path client_id_path() { return installer_state_dir() / "ga_client_id"; }

std::string load_or_create_client_id(const std::filesystem::path& file) {
  if (auto stored = platform::read_file_if_exists(file); stored && *stored && platform::is_valid_utf8(**stored)) {
    auto trimmed = platform::trim_unicode_whitespace(**stored);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  std::string fresh = platform::random_uuid_v4();
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  (void)platform::write_file(file, fresh);
  return fresh;
}

const std::string& client_id() {
  // Never destroyed: detached report threads may read it while the process exits.
  static const std::string* const kClientId = new std::string(load_or_create_client_id(client_id_path()));
  return *kClientId;
}

}  // namespace vantel::tracking
