// Invariant checks. They are compiled in when MORVEL_CHECKS is defined (the
// sanitizer configuration the tests run under) and cost nothing otherwise.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(MORVEL_CHECKS)
#define MORVEL_CHECK(cond)                                                              \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
#else
#define MORVEL_CHECK(cond) \
  do {                     \
  } while (0)
#endif
