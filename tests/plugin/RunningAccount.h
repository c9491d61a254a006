#pragma once
// An account of the framework's suites that runs a piece of test code on
// its own queue thread.

#include "CAccount.h"
#include "CEventArg.h"

#include <functional>

// An account that runs a piece of test code on its own queue thread, the
// only place where an account may touch its timers, status and texts.
// `Self` is the test's own account class, handed to the code.
template <typename Self>
class RunningAccount : public Protocols::CAccount {
public:
    using CAccount::CAccount;
    using Work = std::function<void(Self&)>;

    // Runs `work` there and returns once it has run.
    void Run(Work work) {
        GetServicesManager()->SendEvent(GetClientId(), RunChannel(), 1,
                                        new Services::CEventArg_Data<Work>(std::move(work)), nullptr, true);
    }

protected:
    int OnOtherEvent(const YOL_GUID& channel, int, Services::CEventArg* first, Services::CEventArg*) override {
        if (channel == RunChannel())
            static_cast<Services::CEventArg_Data<Work>*>(first)->data(static_cast<Self&>(*this));
        return 0;
    }

private:
    static const YOL_GUID& RunChannel() {
        static const YOL_GUID channel{0x0A0B0C0D, 0x1, 0x2, 3, 4, 5, 6, 7, 8, 9, 10};
        return channel;
    }
};
