#pragma once
// CL::CAntiSpamFilter: the question-and-answer gate for messages from senders
// outside the contact list. A new sender is sent the question and its message
// is dropped; its next message is the answer: right, and the confirmation goes
// out and the message after it is delivered once; wrong, and the sender is
// blocked until the program ends. Nothing here is saved.
//
// An authorization request is never taken for an answer. One that the
// question stops is held back (the latest a sender) until the sender answers:
// a right answer releases it for the plug-in to deliver (TakeHeldRequest), as
// the one message that answer lets through; a wrong one drops it. A network
// does not ask again while its request waits, so a request dropped here would
// reach the user only at a later sign-on.
//
// The settings live in the settings database, section ContactListGuid, and are
// read on every call, so the preferences take effect at once:
//   "AntispamEnable"       byte, 1 when absent: the filter is on
//   "AntispamMsgsFromNIL"  byte, 1 when absent: strangers may write at all
//                          (the plug-ins ask; the filter only keeps it)
//   "AntispamQuestion"     string, empty when absent
//   "AntispamAnswer"       string, empty when absent
//   "AntispamConfirm"      string, empty when absent
//
// The lists and the held requests are guarded by a lock of the filter's own
// that is never held while anything outside the filter runs (the database is
// read before it is taken, the reply is sent after it is left), so callers
// may hold any lock of theirs, and the host may call back into the model
// while sending.

#include "CYolArray.h"
#include "CYolCriticalSection.h"
#include "CYolString.h"
#include "ProtocolRecords.h"

#include <cstddef>
#include <vector>

namespace Database {
class CYolDatabase;
}

namespace CL {

// What the filter needs of the contact-list model.
class MAntiSpamHost {
public:
    // The settings database, or null when there is none: the defaults are
    // then read and setters store nothing.
    virtual Database::CYolDatabase* AntispamDatabase() = 0;
    // Sends `reply` to the sender reply.contactId on that contact's own
    // account, silently (no MessageSent). Called without any lock of the
    // filter held; never called with an empty text.
    virtual void SendAntispamReply(const Protocols::MessageInfo& reply) = 0;

protected:
    ~MAntiSpamHost() = default;
};

class CAntiSpamFilter {
public:
    enum Verdict : int { Drop = 0, Deliver = 1 };
    // Strangers who never answer must not grow the held requests without
    // end: past this many the oldest goes (its network asks again at a later
    // sign-on).
    static constexpr size_t kHeldRequests = 64;

    explicit CAntiSpamFilter(MAntiSpamHost& host);
    CAntiSpamFilter(const CAntiSpamFilter&) = delete;
    CAntiSpamFilter& operator=(const CAntiSpamFilter&) = delete;

    // Deliver or Drop for a message from the temporary contact `contactId`.
    // Any thread. The answer is compared with letter case folded (Latin,
    // Cyrillic and Greek alike), independently of the process locale.
    // Contact id 0 (no sender to answer) is dropped without a reply and
    // without changing any list.
    int CheckAntispam(unsigned int contactId, const Protocols::MessageInfo& message);
    // The authorization request held back from `contactId` once that sender
    // answered right: true, with the request, which is handed out once and
    // uses up the delivery the answer allowed. False while the sender has not
    // answered right, or when nothing is held.
    bool TakeHeldRequest(unsigned int contactId, Protocols::MessageInfo& request);
    // The sender's held request is dropped (its temporary contact or its
    // account went).
    void ForgetHeldRequest(unsigned int contactId);

    bool GetAntispamEnable();
    void SetAntispamEnable(bool enable);
    bool GetAntispamMsgsFromNIL();
    void SetAntispamMsgsFromNIL(bool accept);
    CYolString GetAntispamQuestion();
    void SetAntispamQuestion(const CYolString& text);
    CYolString GetAntispamAnswer();
    void SetAntispamAnswer(const CYolString& text);
    CYolString GetAntispamConfirm();
    void SetAntispamConfirm(const CYolString& text);

private:
    // Ids kept in ascending order, so a look-up is a binary search however
    // many strangers have written.
    class CIdList {
    public:
        bool Contains(unsigned int id) const;
        void Add(unsigned int id);
        void Remove(unsigned int id);

    private:
        CYolArray<unsigned int> ids;  // grows 10 at a time
    };

    // The held requests, oldest first, one a sender.
    class CHeldRequests {
    public:
        void Hold(unsigned int contactId, const Protocols::MessageInfo& request);
        bool Take(unsigned int contactId, Protocols::MessageInfo& request);
        void Forget(unsigned int contactId);

    private:
        std::vector<Protocols::MessageInfo> requests;  // keyed by contactId
    };

    bool GetFlag(const char16_t* key);
    void SetFlag(const char16_t* key, bool value);
    CYolString GetText(const char16_t* key);
    void SetText(const char16_t* key, const CYolString& value);

    MAntiSpamHost& host;
    CYolCriticalSection lock;
    CIdList asked;    // sent the question, no answer yet
    CIdList allowed;  // answered right: the next message goes through
    CIdList blocked;  // answered wrong: dropped for the rest of the run
    CHeldRequests held;  // authorization requests of asked and allowed senders
};

}  // namespace CL
