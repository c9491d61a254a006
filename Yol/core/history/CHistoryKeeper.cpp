#include "CHistoryKeeper.h"

#include "CYolTime.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

constexpr Protocols::MessageKind kKeptKinds[] = {Protocols::MessageKind::Text, Protocols::MessageKind::Offline};

// TLV 3 of a message's record: the direction, then the two bytes every
// message is written with.
constexpr unsigned char kIncoming = 0;
constexpr unsigned char kOutgoing = 1;
constexpr unsigned char kSecondByte = 0;
constexpr unsigned char kThirdByte = 1;

uint32_t UnixTime(const CYolTime& time) {
    CYolTime copy = time;
    return copy.GetUnixTime();
}

}  // namespace

bool CHistoryKeeper::Keeps(Protocols::MessageKind kind) {
    return std::find(std::begin(kKeptKinds), std::end(kKeptKinds), kind) != std::end(kKeptKinds);
}

void CHistoryKeeper::Attach(const CHistoryController* controller) {
    std::unique_lock<std::shared_mutex> hold(attached);
    history = controller;
    notes.Open(controller != nullptr ? controller->HistoryFolder() : CYolString());
}

int CHistoryKeeper::Append(unsigned int contactId, unsigned char direction, const Protocols::MessageInfo& message,
                           const CHistoryController::Placing& placing, bool sent) {
    // Noted while the file is held, so that no chat loading it reads the
    // record without knowing it is on its way.
    return history->AppendHistoryMessage(
        contactId, kThirdByte, direction, kSecondByte, UnixTime(message.time), message.text,
        [&](const CYolString& path, uint32_t number) { Written(contactId, message.messageId, sent, path, number); },
        placing);
}

void CHistoryKeeper::Written(unsigned int contactId, unsigned int messageId, bool sent, const CYolString& path,
                             uint32_t number) {
    std::lock_guard<std::mutex> table(tableLock);
    onItsWay.push_back({contactId, messageId, sent, path.ToUtf8(), number});
}

bool CHistoryKeeper::Told(unsigned int contactId, int rc, int error) {
    std::lock_guard<std::mutex> hold(toldLock);
    if (rc == CHistoryFile::Ok) {
        if (notKeptTold && notWritten.erase(history->HistoryFilePath(contactId).ToUtf8()) != 0) {
            notKeptTold = false;
            notWritten.clear();
        }
        return true;
    }
    notWritten.insert(history->HistoryFilePath(contactId).ToUtf8());
    if (!notKeptTold) {
        notKeptTold = true;
        history->TellNotKept(error);
    }
    return false;
}

Protocols::Delivery CHistoryKeeper::Keep(unsigned int contactId, const Protocols::MessageInfo& message) {
    if (!Keeps(message.kind))
        return Protocols::Delivery::Kept;
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history == nullptr)
        return Protocols::Delivery::Kept;
    const std::string name = message.redelivery.ToUtf8();
    CHistoryController::Placing placing;
    if (!name.empty()) {
        const CYolString path = history->HistoryFilePath(contactId);
        if (notes.Kept(path, CHistoryNotes::NameOf(path, name)))
            return Protocols::Delivery::KeptBefore;
        placing = [&](const CYolString& path, int64_t offset, const std::vector<unsigned char>& record) {
            return notes.NoteKept(CHistoryNotes::NameOf(path, name), offset, record);
        };
    }
    const int rc = Append(contactId, kIncoming, message, placing, false);
    return Told(contactId, rc, errno) ? Protocols::Delivery::Kept : Protocols::Delivery::NotKept;
}

void CHistoryKeeper::Forget(unsigned int contactId, const CYolString& redelivery) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history != nullptr && !redelivery.IsEmpty())
        notes.Forget(CHistoryNotes::NameOf(history->HistoryFilePath(contactId), redelivery.ToUtf8()));
}

void CHistoryKeeper::KeepSent(unsigned int contactId, const Protocols::MessageInfo& message) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history == nullptr)
        return;
    const int rc = Append(contactId, kOutgoing, message, {}, true);
    Told(contactId, rc, errno);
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
