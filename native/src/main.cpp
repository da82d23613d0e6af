/*
 * Passes the command line to vantel::run and exits with its result.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return vantel::run(argc, argv); }
