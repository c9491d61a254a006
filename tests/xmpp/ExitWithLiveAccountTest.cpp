// A process may end while an account's queue thread still handles events
// (an account kept in a static): the plug-in's shared tables, the string
// tables and the clock must still be there for it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(ProcessExit, AccountStillHandlingPresencesLetsTheProcessEndCleanly) {
    FILE* child = ::popen(YOL_EXIT_WITH_LIVE_ACCOUNT " 2>&1", "r");
    ASSERT_NE(child, nullptr);
    std::string said;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, child)) > 0;)
        said.append(block, got);
    const int status = ::pclose(child);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said, "");
}
