#pragma once
// A bench started with YOL_BENCH_SMOKE set in its environment only proves it
// still builds and runs: the test run starts every bench that way once. A
// bench over several sizes then registers its smallest alone.

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace yol_bench {

inline bool Smoke() {
    const char* v = std::getenv("YOL_BENCH_SMOKE");
    return v != nullptr && *v != '\0' && *v != '0';
}

// The sizes a bench runs: all of them by hand, the first alone in a smoke run.
inline std::vector<long> Sizes(std::initializer_list<long> all) {
    std::vector<long> sizes(all);
    if (Smoke() && sizes.size() > 1) sizes.resize(1);
    return sizes;
}

// How much a bench does of something that has no sizes to pick from (items,
// bytes, iterations): `byHand` in a real run, `smoke` in a smoke run.
template <typename T>
T Amount(T byHand, T smoke) {
    return Smoke() ? smoke : byHand;
}

}  // namespace yol_bench
