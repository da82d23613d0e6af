#pragma once
#include <cstdio>
#include <cstdlib>

// A property that must hold for every input. A broken one aborts, which the
// engine records as a crash with its input.
#define VANTEL_FUZZ_CHECK(condition)                                                              \
  do {                                                                                            \
    if (!(condition)) {                                                                           \
      std::fprintf(stderr, "fuzz property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)
