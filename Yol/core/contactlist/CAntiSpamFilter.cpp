/*
 * Carries out the question-and-answer gate declared in the header. CheckAntispam first reads the
 * settings through the host's database. Then, under the filter's lock, it walks the sender through
 * three sorted id lists (blocked, allowed, asked) and the held authorization requests. It sends
 * the question or confirmation only after the lock is left. TakeHeldRequest and ForgetHeldRequest
 * work on the same lists under the same lock, and the setting accessors go to the database on each
 * call.
 */
#include "CAntiSpamFilter.h"

#include "CYolDatabase.h"
#include "YolGuids.h"

#include <algorithm>
#include <new>

namespace CL {

namespace {

// Names of the settings in the ContactListGuid section; each accessor below passes one of them as
// the database key.
const char16_t kEnable[] = u"AntispamEnable";
const char16_t kMsgsFromNIL[] = u"AntispamMsgsFromNIL";
const char16_t kQuestion[] = u"AntispamQuestion";
const char16_t kAnswer[] = u"AntispamAnswer";
const char16_t kConfirm[] = u"AntispamConfirm";

// A lower-cased copy: the caller's message and the stored answer stay as
// they are.
CYolString Folded(const CYolString& text) {
    CYolString copy(text);
    copy.ToLower();
    return copy;
}

}  // namespace

// Binary search is valid only because Add inserts each id at its sorted place and never twice.
bool CAntiSpamFilter::CIdList::Contains(unsigned int id) const {
    return std::binary_search(ids.begin(), ids.end(), id);
}

void CAntiSpamFilter::CIdList::Add(unsigned int id) {
    // lower_bound finds the first id not below `id`, and inserting there keeps the order. With {3,
    // 7}, Add(5) lands before 7 at index 1, giving {3, 5, 7}, while Add(7) finds 7 and adds
    // nothing.
    const unsigned int* at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at == ids.end() || *at != id)
        ids.InsertAt(int(at - ids.begin()), id);
}

void CAntiSpamFilter::CIdList::Remove(unsigned int id) {
    const unsigned int* at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id)
        ids.RemoveAt(int(at - ids.begin()));
}

void CAntiSpamFilter::CHeldRequests::Hold(unsigned int contactId, const Protocols::MessageInfo& request) {
    // Dropping the sender's older request first keeps one request per sender and moves this one to
    // the back, as the newest.
    Forget(contactId);
    try {
        requests.push_back(request);
        requests.back().contactId = contactId;
    } catch (const std::bad_alloc&) {
        // Not held: the network asks again at a later sign-on.
        return;
    }
    // The front is the oldest, since each Hold appends: with 64 held, a request from a 65th sender
    // pushes out the first.
    if (requests.size() > kHeldRequests)
        requests.erase(requests.begin());
}

// On false `request` is left untouched; on true the copy is handed out and the entry removed, so a
// second Take for the same sender fails.
bool CAntiSpamFilter::CHeldRequests::Take(unsigned int contactId, Protocols::MessageInfo& request) {
    const auto at = std::find_if(requests.begin(), requests.end(),
                                 [contactId](const Protocols::MessageInfo& r) { return r.contactId == contactId; });
    if (at == requests.end())
        return false;
    request = *at;
    requests.erase(at);
    return true;
}

void CAntiSpamFilter::CHeldRequests::Forget(unsigned int contactId) {
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [contactId](const Protocols::MessageInfo& r) { return r.contactId == contactId; }),
                   requests.end());
}

CAntiSpamFilter::CAntiSpamFilter(MAntiSpamHost& host) : host(host) {}

// The lists are checked in this order: blocked drops, allowed delivers once, asked takes the
// message as the answer, and a sender in none of them is sent the question.
int CAntiSpamFilter::CheckAntispam(unsigned int contactId, const Protocols::MessageInfo& message) {
    if (!GetAntispamEnable())
        return Deliver;
    if (contactId == 0)
        return Drop;

    // Everything the decision may need is read now, so that the lock below
    // is held only over the lists.
    const CYolString answer = GetText(kAnswer);
    const CYolString question = GetText(kQuestion);
    const CYolString confirm = GetText(kConfirm);

    const bool request = message.kind == Protocols::MessageKind::Authorization;
    Protocols::MessageInfo reply;
    reply.contactId = contactId;
    {
        CYolCriticalSection::Guard guard(lock);
        if (blocked.Contains(contactId))
            return Drop;
        if (allowed.Contains(contactId)) {
            // The allowance is used up here: with no list holding the sender any more, its
            // following message is sent the question again.
            allowed.Remove(contactId);
            return Deliver;
        }
        if (asked.Contains(contactId)) {
            // A request made again while the question waits is no answer:
            // the newer one waits instead.
            if (request) {
                held.Hold(contactId, message);
                return Drop;
            }
            // The answer itself is never delivered, right or wrong.
            asked.Remove(contactId);
            // Both sides are lower-cased copies, so "Paris" answers "paris".
            if (Folded(message.text) != Folded(answer)) {
                // A wrong answer also drops any held request, since the sender cannot be allowed
                // again this run.
                blocked.Add(contactId);
                held.Forget(contactId);
                return Drop;
            }
            allowed.Add(contactId);
            reply.text = confirm;
        } else {
            asked.Add(contactId);
            if (request)
                held.Hold(contactId, message);
            reply.text = question;
        }
    }
    // An empty text would go out as an empty message, which tells the sender
    // nothing and which some networks refuse.
    if (!reply.text.IsEmpty())
        host.SendAntispamReply(reply);
    // Every path that reaches here, question or confirmation, drops the message it was given.
    return Drop;
}

bool CAntiSpamFilter::TakeHeldRequest(unsigned int contactId, Protocols::MessageInfo& request) {
    CYolCriticalSection::Guard guard(lock);
    // Taking needs both an allowance and a held request. When either is missing nothing changes,
    // so an allowed sender with nothing held keeps its one delivery for its next message.
    if (!allowed.Contains(contactId) || !held.Take(contactId, request))
        return false;
    allowed.Remove(contactId);
    return true;
}

void CAntiSpamFilter::ForgetHeldRequest(unsigned int contactId) {
    CYolCriticalSection::Guard guard(lock);
    held.Forget(contactId);
}

bool CAntiSpamFilter::GetFlag(const char16_t* key) {
    // Starting at 1 makes the flag read as on when there is no database.
    unsigned char value = 1;
    if (Database::CYolDatabase* db = host.AntispamDatabase())
        db->GetByte(ContactListGuid, key, value);
    return value != 0;
}

void CAntiSpamFilter::SetFlag(const char16_t* key, bool value) {
    if (Database::CYolDatabase* db = host.AntispamDatabase())
        db->SetByte(ContactListGuid, key, value ? 1 : 0);
}

CYolString CAntiSpamFilter::GetText(const char16_t* key) {
    CYolString value;
    if (Database::CYolDatabase* db = host.AntispamDatabase())
        db->GetString(ContactListGuid, key, value);
    return value;
}

void CAntiSpamFilter::SetText(const char16_t* key, const CYolString& value) {
    if (Database::CYolDatabase* db = host.AntispamDatabase())
        db->SetString(ContactListGuid, key, value);
}

bool CAntiSpamFilter::GetAntispamEnable() { return GetFlag(kEnable); }
void CAntiSpamFilter::SetAntispamEnable(bool enable) { SetFlag(kEnable, enable); }
bool CAntiSpamFilter::GetAntispamMsgsFromNIL() { return GetFlag(kMsgsFromNIL); }
void CAntiSpamFilter::SetAntispamMsgsFromNIL(bool accept) { SetFlag(kMsgsFromNIL, accept); }
CYolString CAntiSpamFilter::GetAntispamQuestion() { return GetText(kQuestion); }
void CAntiSpamFilter::SetAntispamQuestion(const CYolString& text) { SetText(kQuestion, text); }
CYolString CAntiSpamFilter::GetAntispamAnswer() { return GetText(kAnswer); }
void CAntiSpamFilter::SetAntispamAnswer(const CYolString& text) { SetText(kAnswer, text); }
CYolString CAntiSpamFilter::GetAntispamConfirm() { return GetText(kConfirm); }
void CAntiSpamFilter::SetAntispamConfirm(const CYolString& text) { SetText(kConfirm, text); }

}  // namespace CL
