/*
 * Ends the process with status 101 through _exit, flushing stdio by hand because _exit does not.
 */
#include "app/fatal.hpp"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace vantel::app {

void exit_fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  _exit(101);
}

}  // namespace vantel::app
