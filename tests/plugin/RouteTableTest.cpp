// The route table opens the login's routes only before the session and the
// session's only after it; a route for both phases is open throughout.

#include "PluginRoutes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each handler appends its tag and value, so the route that ran shows in the recorder.
struct Recorder {
    std::string taken;
};

using Route = PluginRoute<Recorder, int, std::string>;

// Key 2 has a Login route and a Session route, so the phase chooses between them. Key 3's Any
// route runs in both phases.
const Route kRoutes[] = {
    {1, RoutePhase::Login, [](Recorder& r, const std::string& v) { r.taken += "login:" + v; }},
    {2, RoutePhase::Session, [](Recorder& r, const std::string& v) { r.taken += "session:" + v; }},
    {3, RoutePhase::Any, [](Recorder& r, const std::string& v) { r.taken += "any:" + v; }},
    {2, RoutePhase::Login, [](Recorder& r, const std::string& v) { r.taken += "early:" + v; }},
};

// RouteFrame answers whether a route took the frame. Key 1 in session and the unknown key 9 run
// nothing, and the recorder stays empty.
TEST(RouteTable, EachPhaseTakesOnlyItsOwnRoutes) {
    struct Case {
        bool established;
        int key;
        bool taken;
        const char* expected;
    } cases[] = {
        {false, 1, true, "login:x"},   {true, 1, false, ""},          {false, 2, true, "early:x"},
        {true, 2, true, "session:x"},  {false, 3, true, "any:x"},     {true, 3, true, "any:x"},
        {false, 9, false, ""},         {true, 9, false, ""},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        EXPECT_EQ(RouteFrame(kRoutes, c.established, c.key, recorder, std::string("x")), c.taken)
            << c.key << (c.established ? " in session" : " at login");
        EXPECT_EQ(recorder.taken, c.expected) << c.key << (c.established ? " in session" : " at login");
    }
}

}  // namespace
