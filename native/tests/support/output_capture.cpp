/*
 * Points descriptors 1 and 2 at an unlinked temporary file and reads it back at the end. The
 * constructor keeps duplicates of the old descriptors, which finish() puts back. The destructor
 * calls finish() too, so output returns to normal even if the test ends early.
 */
#include "support/output_capture.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace vantel::test {

OutputCapture::OutputCapture() {
  char name[] = "/tmp/vantel-output-XXXXXX";
  m_file = ::mkstemp(name);
  if (m_file < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  // Text buffered earlier must reach its old target now, or it would end up in the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  m_saved_out = ::dup(STDOUT_FILENO);
  m_saved_err = ::dup(STDERR_FILENO);
  ::dup2(m_file, STDOUT_FILENO);
  ::dup2(m_file, STDERR_FILENO);
}

OutputCapture::~OutputCapture() { finish(); }

std::string OutputCapture::finish() {
  // A closed file marks a finished capture, so later calls return the same text.
  if (m_file < 0) return m_captured;
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(m_saved_out, STDOUT_FILENO);
  ::dup2(m_saved_err, STDERR_FILENO);
  ::close(m_saved_out);
  ::close(m_saved_err);
  ::lseek(m_file, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t got; (got = ::read(m_file, buffer, sizeof buffer)) > 0;) m_captured.append(buffer, got);
  ::close(m_file);
  m_file = -1;
  return m_captured;
}

}  // namespace vantel::test
