#include "CHistoryKeeper.h"

#include "CYolTime.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr Protocols::MessageKind kKeptKinds[] = {Protocols::MessageKind::Text, Protocols::MessageKind::Offline};

// TLV 3 of a message's record: the direction, then the two bytes every
// message is written with.
constexpr unsigned char kIncoming = 0;
constexpr unsigned char kOutgoing = 1;
constexpr unsigned char kSecondByte = 0;
constexpr unsigned char kThirdByte = 1;

}  // namespace

bool CHistoryKeeper::Keeps(Protocols::MessageKind kind) {
    return std::find(std::begin(kKeptKinds), std::end(kKeptKinds), kind) != std::end(kKeptKinds);
}

void CHistoryKeeper::Attach(const CHistoryController* controller) {
    std::unique_lock<std::shared_mutex> hold(attached);
    history = controller;
}

void CHistoryKeeper::Append(unsigned int contactId, unsigned char direction, const Protocols::MessageInfo& message,
                            bool sent) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history == nullptr)
        return;
    CYolTime time = message.time;
    // Noted while the file is held, so that no chat loading it reads the
    // record without knowing it is on its way.
    history->AppendHistoryMessage(contactId, kThirdByte, direction, kSecondByte, time.GetUnixTime(), message.text,
                                  [&](const CYolString& path, uint32_t number) {
                                      std::lock_guard<std::mutex> table(tableLock);
                                      onItsWay.push_back({contactId, message.messageId, sent, path.ToUtf8(), number});
                                  });
}

void CHistoryKeeper::Keep(unsigned int contactId, const Protocols::MessageInfo& message) {
    if (Keeps(message.kind))
        Append(contactId, kIncoming, message, false);
}

void CHistoryKeeper::KeepSent(unsigned int contactId, const Protocols::MessageInfo& message) {
    Append(contactId, kOutgoing, message, true);
}

void CHistoryKeeper::Arrived(unsigned int contactId, unsigned int messageId, bool sent) {
    std::lock_guard<std::mutex> table(tableLock);
    auto it = std::find_if(onItsWay.begin(), onItsWay.end(), [&](const Record& record) {
        return record.contactId == contactId && record.messageId == messageId && record.sent == sent;
    });
    if (it != onItsWay.end())
        onItsWay.erase(it);
}

bool CHistoryKeeper::OnItsWay(const CYolString& path, uint32_t number) const {
    const std::string file = path.ToUtf8();
    std::lock_guard<std::mutex> table(tableLock);
    return std::any_of(onItsWay.begin(), onItsWay.end(),
                       [&](const Record& record) { return record.number == number && record.path == file; });
}

CHistoryController::PassOver CHistoryKeeper::PassOver() const {
    return [this](const CYolString& path, uint32_t number) { return OnItsWay(path, number); };
}
