// The installer's --staged-copy run on its own, for tests that kill it at each
// step or run it behind the fake administrator prompt.
#include "install/macos/staged_copy_command.hpp"

int main(int argc, char** argv) { return vantel::install::run_staged_copy_command(argc, argv); }
