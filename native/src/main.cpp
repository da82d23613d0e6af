#include "app/run.hpp"
#include "install/macos/staged_copy_command.hpp"

// The installer also runs itself as the administrator for the staged copy
// into a folder the account cannot write; that run opens no window.
int main(int argc, char** argv) {
  if (vantel::install::is_staged_copy_command(argc, argv)) return vantel::install::run_staged_copy_command(argc, argv);
  vantel::run();
}
