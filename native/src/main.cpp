/*
 * Hands control to `run`; exits with 0 once it returns.
 */
#include "app/run.hpp"

int main() { vantel::run(); }
