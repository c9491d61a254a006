#pragma once
// Bytes from hex text, as a string: the protocol suites write their frames
// so. Also the build's check that its compiler keeps every byte of such a
// string (HexStringKeepsZeros), which the configure step runs on its own
// (cmake/kept_zeros.cpp) and the OSCAR suites run inside the build.

#include <string>
#include <string_view>
#include <utility>

// Spaces are ignored.
inline std::string HexString(std::string_view hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        if (c == ' ')
            continue;
        int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    return out;
}

[[gnu::noinline]] inline bool HexStringIs(const std::string& got, std::string_view expected) {
    return got == expected;
}

// Clang 14 at -O2 builds "0000" here as 00 08 from the second round on. Its
// dead-store elimination cuts the front off the memset that clears the new
// string, then takes the second zero for one that memset wrote and drops it,
// having dropped the terminator before it as overwritten; the byte a longer
// string left in the same stack slot shows through. `rounds` comes from the
// caller so that the loop stays a loop.
template <int>
[[gnu::noinline]] bool HexStringKeepsZerosOnce(int rounds) {
    bool kept = true;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0)
            kept = HexStringIs(HexString("00080002 0005"), std::string_view("\0\x08\0\x02\0\x05", 6)) && kept;
        kept = HexStringIs(HexString("0000"), std::string_view("\0\0", 2)) && kept;
    }
    return kept;
}

template <int... copy>
bool HexStringKeepsZerosIn(int rounds, std::integer_sequence<int, copy...>) {
    return (HexStringKeepsZerosOnce<copy>(rounds) && ...);
}

// Whether that compiler drops the byte differs from one compile to the next
// (three compiles of four of one copy did), so eight copies are checked: in
// 40 compiles every build had at least one copy wrong.
inline bool HexStringKeepsZeros(int rounds) {
    return HexStringKeepsZerosIn(rounds, std::make_integer_sequence<int, 8>{});
}
