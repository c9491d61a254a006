#pragma once
// One line of a chat: what the application hands the message windows for a
// message sent, received, or taken from history.

#include "CYolString.h"

namespace MW {

struct TYolWMMWMsg {
    enum : unsigned int { EIncoming = 0, EOutgoing = 1, EOther = 2, ESeparator = 3 };
    // A line without a picture in its place.
    static constexpr unsigned int kNoIcon = ~0u;

    unsigned int direction = EIncoming;
    unsigned int messageId = 0;
    unsigned int iconId = 0;
    CYolString name;
    CYolString time;  // "(" + the time as "%c" + ")"
    CYolString text;
};

// A history record as a chat line. The history does not keep whether one of
// the user's own messages was delivered, so its line shows no arrow: the
// record's own (the arrow of a message still being sent) would tell the
// user that it never went.
template <typename HistoryRecord>
TYolWMMWMsg LineOfHistory(const HistoryRecord& record) {
    return {record.direction, 0, record.direction == TYolWMMWMsg::EOutgoing ? TYolWMMWMsg::kNoIcon : record.icon,
            record.sender, record.timeCaption, record.text};
}

}  // namespace MW
