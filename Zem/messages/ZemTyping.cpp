/*
 * Keeps the table of typing contacts. Notice adds or refreshes an entry and reports it.
 * MessageArrived and Expire remove entries and report that typing ended.
 */
#include "ZemTyping.h"

#include <vector>

bool ZemTyping::Notice(const CYolString& address, int64_t now) {
    const bool wasEmpty = typing.empty();
    // A repeated notice only moves the contact's time forward, and it is reported as typing again
    // each time.
    typing[address.ToU16()] = now;
    report(address, true);
    return wasEmpty;
}

void ZemTyping::MessageArrived(const CYolString& address) {
    typing.erase(address.ToU16());
    report(address, false);
}

bool ZemTyping::Expire(int64_t now) {
    std::vector<std::u16string> ended;
    for (auto it = typing.begin(); it != typing.end();) {
        // Strictly older: at `now` 100, a notice from 90 stays and one from 89 ends.
        if (it->second < now - kSilenceSeconds) {
            ended.push_back(it->first);
            it = typing.erase(it);
        } else {
            ++it;
        }
    }
    // The reports run after the loop, so the callback never runs while the map is being iterated
    // and erased.
    for (const std::u16string& address : ended)
        report(CYolString(address.c_str(), static_cast<int>(address.size())), false);
    return !typing.empty();
}
