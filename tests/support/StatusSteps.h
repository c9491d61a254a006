#pragma once
// A walk of an account through status requests and what its connection
// does, one step at a time: after each, the status the account shows and
// the one it would have a later start set again (its answer to
// AccountCommand::GetIntendedStatus). `command` sends a command to the
// account, waited for, and answers its result.

#include "AccountEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace YolTest {

struct StatusStep {
    const char* what;
    std::function<void()> act;
    int shown;
    int toRestore;
};

inline void WalkStatusSteps(std::initializer_list<StatusStep> steps, const std::function<int(int)>& command) {
    for (const StatusStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(command(Protocols::AccountCommand::GetStatus), step.shown);
        EXPECT_EQ(command(Protocols::AccountCommand::GetIntendedStatus), step.toRestore);
    }
}

}  // namespace YolTest
