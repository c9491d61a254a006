// The suites write their frames as hex text: the build must keep every byte
// of what they write, whatever its compiler (the configure step checks the
// compiler alone, this the code as this build compiles it).

#include "HexString.h"

#include <gtest/gtest.h>

namespace {

TEST(HexString, KeepsEveryZeroOfAStringBuiltInALoop) {
    // Read back, so that the compiler cannot count the rounds.
    volatile int rounds = 3;
    EXPECT_TRUE(HexStringKeepsZeros(rounds));
}

}  // namespace
