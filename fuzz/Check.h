#pragma once

#include <cstdio>
#include <cstdlib>

namespace zuvalo::fuzz {

// Stops the run with a message: the fuzzer keeps the input that got here.
inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

} // namespace zuvalo::fuzz
