#pragma once
// How an account's reports of its session read in a test: a status by its
// name when it has one ("offline", "connecting"), else by its number; and
// what signing off and on again reports, with "cleared" for the list
// emptied in between when the login changed.

#include "ProtocolRecords.h"

#include <string>
#include <vector>

namespace YolTest {

inline std::string StatusWord(int status) {
    return status == Protocols::Offline      ? "offline"
           : status == Protocols::Connecting ? "connecting"
                                             : std::to_string(status);
}

inline std::vector<std::string> SignedOffAndOn(bool cleared) {
    std::vector<std::string> trail{"offline"};
    if (cleared)
        trail.push_back("cleared");
    trail.push_back("connecting");
    return trail;
}

}  // namespace YolTest
