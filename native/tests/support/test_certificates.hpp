#pragma once
#include <filesystem>
#include <string>

namespace vantel::test {

// Certificates made with openssl for one test, in a fresh directory under
// the build tree (make_test_certificates.sh says which). Only a client told
// so trusts `ca()`; nothing on the machine does. Throws std::runtime_error
// when openssl fails.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  std::filesystem::path ca() const { return m_dir / "ca.pem"; }
  // "good", "expired", "wrong_name", "intercepted".
  std::filesystem::path certificate(const std::string& name) const { return m_dir / (name + ".pem"); }
  std::filesystem::path key(const std::string& name) const { return m_dir / (name + ".key"); }

 private:
  std::filesystem::path m_dir;
};

}  // namespace vantel::test
