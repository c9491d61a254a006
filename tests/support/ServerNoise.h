#pragma once
// What a broken server or a meddling link sends in place of its stream: a
// run of bytes from a fixed seed, the same on every run. Such bytes are no
// frame on any network (no FLAP marker first, an MRIM length no buffer may
// hold, no XML).

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace YolTest {

inline std::string ServerNoise(size_t size = 300, uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace YolTest
