#include "support/test_certificates.hpp"

#include <cstdlib>
#include <stdexcept>

namespace vantel::test {

TestCertificates::TestCertificates() {
  const std::filesystem::path base = std::filesystem::path(VANTEL_BINARY_DIR) / "test-peers";
  std::filesystem::create_directories(base);
  std::string pattern = (base / "certificates-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no directory for the certificates");
  m_dir = pattern;
  const std::string script = std::string(VANTEL_TEST_DIR) + "/support/make_test_certificates.sh";
  const std::string command = "'" + script + "' '" + m_dir.string() + "' >/dev/null 2>&1 </dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make the test certificates");
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

}  // namespace vantel::test
