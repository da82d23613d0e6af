#pragma once
#include <string>

namespace vantel::test {

// Sends everything written to standard output and standard error (file
// descriptors 1 and 2, stdio included) into a temporary file until finish().
// Not for use by two threads' tests at once.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Restores both descriptors and returns what was written meanwhile.
  std::string finish();

 private:
  int m_saved_out = -1;
  int m_saved_err = -1;
  int m_file = -1;
  std::string m_captured;
};

}  // namespace vantel::test
