// The benchmarks' clock: milliseconds from the performance counter, and the mean time of a call.
#pragma once

#include <windows.h>

namespace bench {

inline double nowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

// The mean time of one call of fn, in milliseconds, over at least minMs and 5 calls.
template <class Fn>
double timeEach(Fn fn, double minMs = 1000) {
    fn();  // warm caches and lazy set-up
    int calls = 0;
    const double start = nowMs();
    double elapsed = 0;
    do {
        fn();
        ++calls;
        elapsed = nowMs() - start;
    } while (elapsed < minMs || calls < 5);
    return elapsed / calls;
}

}  // namespace bench
