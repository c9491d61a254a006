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
    if (controller != history) {
        std::lock_guard<std::mutex> queue(unkeptLock);
        unkept.clear();
        anyUnkept = false;
    }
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

CHistoryController::Placing CHistoryKeeper::NoteUnder(const std::string& name) {
    if (name.empty())
        return {};
    return [this, name](const CYolString& path, int64_t offset, const std::vector<unsigned char>& record) {
        return notes.NoteKept(CHistoryNotes::NameOf(path, name), offset, record);
    };
}

Protocols::Delivery CHistoryKeeper::Keep(unsigned int contactId, const Protocols::MessageInfo& message,
                                         bool* shownBefore) {
    if (!Keeps(message.kind))
        return Protocols::Delivery::Kept;
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history == nullptr)
        return Protocols::Delivery::Kept;
    const std::string name = message.redelivery.ToUtf8();
    if (!name.empty()) {
        const CYolString path = history->HistoryFilePath(contactId);
        if (notes.Kept(path, CHistoryNotes::NameOf(path, name)))
            return Protocols::Delivery::KeptBefore;
    }
    return Place(contactId, kIncoming, message, NoteUnder(name), shownBefore);
}

Protocols::Delivery CHistoryKeeper::Place(unsigned int contactId, unsigned char direction,
                                          const Protocols::MessageInfo& message,
                                          const CHistoryController::Placing& placing, bool* shownBefore) {
    if (anyUnkept.load()) {
        std::lock_guard<std::mutex> queue(unkeptLock);
        if (WriteWaiting(contactId, message.redelivery))
            return Protocols::Delivery::KeptBefore;
        const auto ofContact = [&](const Waiting& waiting) { return waiting.contactId == contactId; };
        if (std::any_of(unkept.begin(), unkept.end(), ofContact)) {
            const bool again = !message.redelivery.IsEmpty() &&
                               std::any_of(unkept.begin(), unkept.end(), [&](const Waiting& waiting) {
                                   return ofContact(waiting) && waiting.message.redelivery == message.redelivery;
                               });
            if (again) {
                if (shownBefore != nullptr)
                    *shownBefore = true;
            } else {
                unkept.push_back({contactId, direction, message});
            }
            return Protocols::Delivery::NotKept;
        }
    }
    const int rc = Append(contactId, direction, message, placing, direction == kOutgoing);
    if (Told(contactId, rc, errno))
        return Protocols::Delivery::Kept;
    std::lock_guard<std::mutex> queue(unkeptLock);
    unkept.push_back({contactId, direction, message});
    anyUnkept = true;
    return Protocols::Delivery::NotKept;
}

// The windows have these already: their records are not on their way.
bool CHistoryKeeper::WriteWaiting(unsigned int contactId, const CYolString& redelivery) {
    bool again = false;
    size_t written = 0;
    for (; written < unkept.size(); ++written) {
        const Waiting& waiting = unkept[written];
        const int rc = history->AppendHistoryMessage(
            waiting.contactId, kThirdByte, waiting.direction, kSecondByte, UnixTime(waiting.message.time),
            waiting.message.text, {}, NoteUnder(waiting.message.redelivery.ToUtf8()));
        if (!Told(waiting.contactId, rc, errno))
            break;
        again = again || (waiting.contactId == contactId && !redelivery.IsEmpty() &&
                          waiting.message.redelivery == redelivery);
    }
    unkept.erase(unkept.begin(), unkept.begin() + static_cast<std::ptrdiff_t>(written));
    anyUnkept = !unkept.empty();
    return again;
}

void CHistoryKeeper::Forget(unsigned int contactId, const CYolString& redelivery) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history != nullptr && !redelivery.IsEmpty())
        notes.Forget(CHistoryNotes::NameOf(history->HistoryFilePath(contactId), redelivery.ToUtf8()));
}

void CHistoryKeeper::KeepSent(unsigned int contactId, const Protocols::MessageInfo& message) {
    std::shared_lock<std::shared_mutex> hold(attached);
    if (history != nullptr)
        Place(contactId, kOutgoing, message, {}, nullptr);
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
