#ifndef INVARIANT_H
#define INVARIANT_H

#include <cstdio>
#include <cstdlib>

// A broken invariant aborts, so that libFuzzer keeps the input as a crash.
inline void require(bool holds, const char *invariant)
{
    if (!holds) {
        std::fprintf(stderr, "broken invariant: %s\n", invariant);
        std::abort();
    }
}

#endif // INVARIANT_H
