#include "CLinkWatch.h"

#include "CYolClock.h"

#include <algorithm>

namespace {

uint64_t Now() { return CYolClock::Current().TickCount64(); }

// The timer counts whole seconds and may wake a little early: the next
// look waits at least one second, and one that finds less silence than it
// was due for looks again then.
constexpr uint64_t kShortestLookMs = 1000;

}  // namespace

void CLinkWatch::Start() {
    account.HeardFromServer();
    probed = false;
    watching = true;
    account.StartTimer(static_cast<unsigned int>(kProbeAfterMs), &CLinkWatch::Look, this);
}

void CLinkWatch::Stop() {
    watching = false;
    probed = false;
    account.StopTimer(&CLinkWatch::Look, this);
}

unsigned int CLinkWatch::Look(void* watch) { return watch != nullptr ? static_cast<CLinkWatch*>(watch)->LookNow() : 0; }

unsigned int CLinkWatch::LookNow() {
    if (!watching)
        return 0;
    const uint64_t silence = account.SilentForMs();
    if (probed && silence <= Now() - probedAt)
        probed = false;
    // A look that comes late (the account's thread was busy) finds a long
    // silence the server was never asked to break: it asks now, and gives
    // the server the probe's whole time to answer.
    constexpr uint64_t kAnswerMs = kDeadAfterMs - kProbeAfterMs;
    if (probed && silence >= kDeadAfterMs && Now() - probedAt >= kAnswerMs) {
        Stop();
        ports.dead();
        return 0;
    }
    if (silence >= kProbeAfterMs && !probed) {
        probed = true;
        probedAt = Now();
        ports.probe();
    }
    const auto left = [](uint64_t due, uint64_t passed) { return due > passed ? due - passed : 0; };
    const uint64_t due = probed ? std::max(left(kDeadAfterMs, silence), left(kAnswerMs, Now() - probedAt))
                                : left(kProbeAfterMs, silence);
    return static_cast<unsigned int>(std::max(due, kShortestLookMs));
}
