// Stream initiation: offers in both directions, the user's answer, the
// peer's answer, the session list and the reports.

#include "XmppFileTransfer.h"

#include "CYolCriticalSection.h"
#include "CYolRand.h"
#include "JabberNamespaces.h"
#include "YolAsciiText.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// The type attribute is compared case-insensitively; an iq without one matches no type.
bool TypeIs(const XmlNode& iq, std::string_view type) {
    const CYolString* value = iq.GetAttr("type");
    return value != nullptr && YolAsciiEqualsNoCase(value->ToUtf8(), type);
}

// A decimal size as offered; false for anything but plain digits in range.
bool ParseSize(const CYolString* text, int64_t& out) {
    // Null and empty sizes fail before parsing.
    if (text == nullptr || text->IsEmpty())
        return false;
    const std::string digits = text->ToUtf8();
    // The whole string must be consumed and the value must lie from 0 to 4294967295. For example,
    // "12kb", "-5" and "4294967296" all fail, and "1024" gives 1024.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return error == std::errc() && end == digits.data() + digits.size() && out >= 0 &&
           out <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max());
}

// The stream-method field of an offer or an answer.
const XmlNode* StreamMethodField(const XmlNode* si) {
    // Each step gives null when its parent is missing.
    const XmlNode* feature = si ? si->FindChildInNs("feature", JabberNs::FeatureNeg) : nullptr;
    const XmlNode* x = feature ? feature->FindChildInNs("x", JabberNs::XData) : nullptr;
    return XmlNode::FindChildWithAttr(x, "field", "var", CYolString(u"stream-method"));
}

// Which offered method we take: SOCKS5 whenever it is offered.
TransferMethod ChooseMethod(const XmlNode& field) {
    // The outer loop runs over this preference, so SOCKS5 is taken when offered anywhere in the
    // field, and in-band only when SOCKS5 is not offered.
    static constexpr std::pair<const char*, TransferMethod> kPreference[] = {
        {JabberNs::Bytestreams, TransferMethod::Socks5Bytestreams},
        {JabberNs::Ibb, TransferMethod::InBandBytestreams},
    };
    for (const auto& [xmlns, method] : kPreference)
        for (int i = 0; i < field.ChildCount(); ++i) {
            const XmlNode& option = field.ChildAt(i);
            const XmlNode* value = option.GetChild("value");
            // Only option children count, and their value must equal the namespace exactly, case
            // included.
            if (option.Name() == "option" && value != nullptr && value->Text().ToUtf8() == xmlns)
                return method;
        }
    return TransferMethod::None;
}

const char* MethodNamespace(TransferMethod method) {
    // Every method other than SOCKS5, None included, maps to the in-band namespace.
    return method == TransferMethod::Socks5Bytestreams ? JabberNs::Bytestreams : JabberNs::Ibb;
}

// The error that refuses an offer, the user's or the program's.
void AddRefusal(XmlNode& reply) {
    XmlNode& error = reply.AddChild("error");
    error.SetAttrNarrow("code", "403");
    error.SetAttrNarrow("type", "cancel");
    error.AddNsChild("forbidden", CYolString::FromUtf8(JabberNs::Stanzas));
    error.AddNsChild("text", CYolString::FromUtf8(JabberNs::Stanzas)).SetText(CYolString(u"File transfer refused"));
}

CYolString RandomSid() {
    char digits[9];
    // The random value is reduced to eight decimal digits and zero-padded. For example, 42 gives
    // "00000042"; the ninth byte holds the terminator.
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned int>(CYolRand::Secure32() % 100000000u));
    return CYolString::FromUtf8(digits);
}

}  // namespace

XmppFileTransfer::XmppFileTransfer(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list,
                                   XmppTransferPorts& ports, MTransferLinks& links)
    : sink(sink), contacts(contacts), list(list), ports(ports), links(links) {}

// Sockets still open when the object goes are handed back to the links; no reports are sent here.
XmppFileTransfer::~XmppFileTransfer() {
    for (auto& session : sessions)
        if (session->socket != 0)
            links.CloseTransfer(session->socket);
}

IqAnswer XmppFileTransfer::AnswerTo(void (XmppFileTransfer::*handler)(const XmlNode&)) {
    // The handler runs on this object, so the object has to outlive every iq sent with it.
    return [this, handler](const XmlNode& iq) { (this->*handler)(iq); };
}

XmppFileTransfer::Session* XmppFileTransfer::AnsweredSession(const XmlNode& iq) {
    Session* session = FindByIqNumber(ParseIqId(iq));
    // A non-result answer fails and removes the session, so callers get null for it and never
    // touch the freed session.
    if (session != nullptr && !TypeIs(iq, "result")) {
        FailSession(session, TransferErrorReason(iq));
        return nullptr;
    }
    return session;
}

// ---- session list ----

XmppFileTransfer::Session* XmppFileTransfer::FindByIqNumber(int number) {
    // Numbers of 0 or below never match, so sessions that never sent an iq cannot be found this
    // way.
    for (auto& session : sessions)
        if (number > 0 && session->iqNumber == number)
            return session.get();
    return nullptr;
}

XmppFileTransfer::Session* XmppFileTransfer::FindBySid(const CYolString& sid, const CYolString* from) {
    for (auto& session : sessions)
        if (session->sid == sid && (from == nullptr || SameJid(*from, session->peerJid)))
            return session.get();
    return nullptr;
}

XmppFileTransfer::Session* XmppFileTransfer::FindByFile(unsigned int contact, const CYolString& fileName) {
    for (auto& session : sessions)
        if (session->contact == contact && session->fileName == fileName)
            return session.get();
    return nullptr;
}

XmppFileTransfer::Session* XmppFileTransfer::FindBySocket(int socket) {
    // Socket 0 means no socket and never matches.
    for (auto& session : sessions)
        if (socket != 0 && session->socket == socket)
            return session.get();
    return nullptr;
}

// The session is destroyed here, so any pointer or reference to it is dangling after the call.
void XmppFileTransfer::DropSession(Session* session) {
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        if (it->get() == session) {
            CloseSocket(*session);
            sessions.erase(it);
            return;
        }
}

void XmppFileTransfer::FailSession(Session* session, const CYolString& why) {
    // The partial file goes before anyone hears that the transfer ended.
    session->DiscardFile();
    Report(*session, FTState::Failed, false, why);
    // The in-band close goes out after the report, while the session still holds its sid and peer.
    if (session->ibbOpen)
        SendIbbClose(*session);
    DropSession(session);
}

void XmppFileTransfer::Report(const Session& session, FTState state, bool activate, const CYolString& why) {
    Protocols::FTProgress progress;
    progress.contactId = session.contact;
    progress.fileName = session.fileName;
    progress.state = static_cast<unsigned int>(state);
    progress.activate = activate ? 1 : 0;
    progress.outgoing = session.outgoing ? 1 : 0;
    // Both sizes fit the casts because offers and outgoing files above 4294967295 bytes are
    // rejected.
    progress.totalSize = static_cast<unsigned int>(session.totalSize);
    progress.doneSize = static_cast<unsigned int>(session.doneSize);
    progress.text = why;
    links.ReportProgress(progress);
}

// Sizes and the activate flag are left at the record's defaults.
void XmppFileTransfer::ReportWithoutSizes(const Session& session, FTState state, const CYolString& why) {
    Protocols::FTProgress progress;
    progress.contactId = session.contact;
    progress.fileName = session.fileName;
    progress.state = static_cast<unsigned int>(state);
    progress.outgoing = session.outgoing ? 1 : 0;
    progress.text = why;
    links.ReportProgress(progress);
}

void XmppFileTransfer::EndSession() {
    // DropSession removes the front entry on each pass, so the loop ends once every session is
    // reported failed.
    while (!sessions.empty()) {
        Session* session = sessions.front().get();
        // Nothing can be sent any more: the stream is gone.
        session->ibbOpen = false;
        session->DiscardFile();
        Report(*session, FTState::Failed, false);
        DropSession(session);
    }
}

// ---- offers we receive ----

void XmppFileTransfer::AnswerSiError(const IqRequest& request, const char* condition, const char* conditionNs) {
    // Profile errors are answered with a 400 bad-request, followed by the specific condition, in
    // the given namespace when there is one.
    XmlNode reply = MakeIqAnswer("error", request);
    XmlNode& error = reply.AddChild("error");
    error.SetAttrNarrow("code", "400");
    error.SetAttrNarrow("type", "cancel");
    error.AddNsChild("bad-request", CYolString::FromUtf8(JabberNs::Stanzas));
    if (conditionNs != nullptr)
        error.AddNsChild(condition, CYolString::FromUtf8(conditionNs));
    else
        error.AddChild(condition);
    sink.SendStanza(reply);
}

void XmppFileTransfer::OnSiRequest(const XmlNode& iq, const IqRequest& request) {
    const XmlNode* si = iq.FindChildInNs("si", JabberNs::Si);
    const CYolString* profile = si ? si->GetAttr("profile") : nullptr;
    // Only the file-transfer profile is handled; a missing one is refused the same way.
    if (profile == nullptr || profile->ToUtf8() != JabberNs::SiFileTransfer) {
        AnswerSiError(request, "bad-profile", nullptr);
        return;
    }
    HandleSiOffer(iq, request);
}

void XmppFileTransfer::HandleSiOffer(const XmlNode& iq, const IqRequest& request) {
    const XmlNode* si = iq.FindChildInNs("si", JabberNs::Si);
    // Offers without a sender, an si element, or type "set" are dropped without an answer.
    if (request.from == nullptr || request.from->IsEmpty() || si == nullptr || !TypeIs(iq, "set"))
        return;
    const XmlNode* file = si->FindChildInNs("file", JabberNs::SiFileTransfer);
    const CYolString* sid = si->GetAttr("id");
    const CYolString* name = XmlNode::GetAttr(file, "name");
    const XmlNode* field = StreamMethodField(si);
    int64_t size = 0;
    const CYolString baseName = name ? TransferBaseName(*name) : CYolString();
    // A missing sid, a name that reduces to no base name, a size that fails ParseSize, or a
    // missing stream-method field are each answered as a bad profile.
    if (sid == nullptr || sid->IsEmpty() || baseName.IsEmpty() || !ParseSize(XmlNode::GetAttr(file, "size"), size) ||
        field == nullptr) {
        AnswerSiError(request, "bad-profile", JabberNs::Si);
        return;
    }
    const TransferMethod method = ChooseMethod(*field);
    if (method == TransferMethod::None) {
        AnswerSiError(request, "no-valid-streams", JabberNs::Si);
        return;
    }
    unsigned int contact = 0;
    {
        // The roster is read under the contact map's lock, with the sender reduced to its bare
        // JID.
        CYolCriticalSection::Guard contactsGuard(contacts.Lock());
        const ContactRecord* entry = contacts.FindContact(ContactKindRoster, BareJidCopy(*request.from));
        contact = entry ? entry->contactId : 0;
    }
    // An offer nobody will see (from outside the roster, or under the id of
    // one that waits already) is refused, so that its sender is not left
    // waiting for an answer that never comes.
    if (contact == 0 || FindBySid(*sid, request.from) != nullptr) {
        XmlNode reply = MakeIqAnswer("error", request);
        AddRefusal(reply);
        sink.SendStanza(reply);
        return;
    }
    auto session = std::make_unique<Session>();
    session->peerJid = *request.from;
    session->ownJid = ports.BoundJid();
    session->contact = contact;
    session->sid = *sid;
    // The request's id is stored so that the user's later answer can reply to this very iq.
    session->iqId = request.id ? *request.id : CYolString();
    session->method = method;
    session->fileName = baseName;
    session->totalSize = size;
    sessions.push_back(std::move(session));
    // The session is listed first and then reported as offered, so the user's answer can find it
    // by contact and file name.
    Report(*sessions.back(), FTState::Offered, false);
}

// ---- the user's commands ----

void XmppFileTransfer::AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) {
    Session* session = FindByFile(contact, fileName);
    if (session == nullptr || session->outgoing || session->accepted)
        return;
    // Another file of that name stays: the new one gets a name of its own.
    const CYolString target = FreeTargetPath(targetPath);
    if (target.IsEmpty()) {
        FailSession(session, u"no free name for " + targetPath);
        return;
    }
    session->fileName = target;
    session->accepted = true;
    // The accept goes out only after a target path has been found, so a failure above leaves the
    // peer without an accept.
    SendSiAccept(*session);
    // Listed from here on, where the user can follow it and cancel it while
    // the stream is set up.
    Report(*session, FTState::Progress, true);
}

void XmppFileTransfer::SendSiAccept(Session& session) {
    // An empty stored id is passed as null, not as an empty attribute.
    XmlNode reply = MakeIqReply("result", session.iqId.IsEmpty() ? nullptr : &session.iqId, &session.peerJid);
    XmlNode& si = reply.AddNsChild("si", CYolString::FromUtf8(JabberNs::Si));
    XmlNode& x = si.AddNsChild("feature", CYolString::FromUtf8(JabberNs::FeatureNeg))
                     .AddNsChild("x", CYolString::FromUtf8(JabberNs::XData));
    x.SetAttrNarrow("type", "submit");
    XmlNode& field = x.AddChild("field");
    field.SetAttrNarrow("var", "stream-method");
    field.AddTextChild("value", MethodNamespace(session.method));
    sink.SendStanza(reply);
}

void XmppFileTransfer::RefuseFile(unsigned int contact, const CYolString& fileName) {
    Session* session = FindByFile(contact, fileName);
    if (session == nullptr)
        return;
    // Only an incoming offer not yet accepted gets an error reply. An accepted or outgoing
    // transfer is only closed and dropped.
    if (!session->outgoing && !session->accepted) {
        XmlNode reply = MakeIqReply("error", session->iqId.IsEmpty() ? nullptr : &session->iqId, &session->peerJid);
        AddRefusal(reply);
        sink.SendStanza(reply);
    }
    // The user stopped it: no report, but the peer learns that the stream ends.
    if (session->ibbOpen)
        SendIbbClose(*session);
    session->DiscardFile();
    DropSession(session);
}

int XmppFileTransfer::SendFile(unsigned int contact, const CYolString& path) {
    const CYolString bareJid = list.Key(contact);
    // -1 is returned for a contact without a key, outside the roster, an empty or too-large file,
    // or a duplicate; 0 means the offer was sent.
    if (bareJid.IsEmpty())
        return -1;
    CYolString peerJid;
    {
        CYolCriticalSection::Guard contactsGuard(contacts.Lock());
        if (contacts.FindContact(ContactKindRoster, bareJid) == nullptr)
            return -1;
        // Without a known resource the offer goes to the bare JID, never to "jid/".
        peerJid = contacts.FullJidForSend(bareJid);
    }
    int64_t size = TransferFileSize(path);
    // Empty files and files above 4294967295 bytes are refused, matching the limit applied to
    // incoming offers.
    if (size <= 0 || size > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        return -1;
    // The program names a transfer by contact and file: a second one of the
    // same file to the same contact could not be told apart.
    for (const auto& session : sessions)
        if (session->outgoing && session->contact == contact && session->fileName == path)
            return -1;
    auto owned = std::make_unique<Session>();
    // The reference stays valid after the push because the Session lives on the heap, owned by its
    // pointer.
    Session& session = *owned;
    session.contact = contact;
    session.outgoing = true;
    session.fileName = path;
    session.totalSize = size;
    // In-band is assumed until the peer answers. OnSiAnswer switches to SOCKS5 only when the peer
    // picks it.
    session.method = TransferMethod::InBandBytestreams;
    session.sid = RandomSid();
    session.peerJid = peerJid;
    session.ownJid = ports.BoundJid();
    sessions.push_back(std::move(owned));

    XmlNode iq = MakeIq("set", -1, peerJid);
    XmlNode& si = iq.AddNsChild("si", CYolString::FromUtf8(JabberNs::Si));
    si.SetAttr("id", session.sid);
    si.SetAttrNarrow("mime-type", "binary/octet-stream");
    si.SetAttrNarrow("profile", JabberNs::SiFileTransfer);
    XmlNode& file = si.AddNsChild("file", CYolString::FromUtf8(JabberNs::SiFileTransfer));
    file.SetAttr("name", TransferBaseName(path));
    file.SetAttrNarrow("size", std::to_string(size));
    file.AddChild("desc");
    XmlNode& x = si.AddNsChild("feature", CYolString::FromUtf8(JabberNs::FeatureNeg))
                     .AddNsChild("x", CYolString::FromUtf8(JabberNs::XData));
    x.SetAttrNarrow("type", "form");
    XmlNode& field = x.AddChild("field");
    field.SetAttrNarrow("var", "stream-method");
    field.SetAttrNarrow("type", "list-single");
    field.AddChild("option").AddTextChild("value", JabberNs::Ibb);
    // SOCKS5 is offered only when a bytestream proxy is configured.
    if (!ports.BytestreamProxy().IsEmpty())
        field.AddChild("option").AddTextChild("value", JabberNs::Bytestreams);
    // The iq number returned by the sink is what OnSiAnswer uses to find this session again.
    session.iqNumber = sink.SendIq(iq, AnswerTo(&XmppFileTransfer::OnSiAnswer));
    // Listed from the offer on, while it waits for the peer's answer.
    Report(session, FTState::Progress, true);
    return 0;
}

// ---- the peer's answer to our offer ----

void XmppFileTransfer::OnSiAnswer(const XmlNode& iq) {
    Session* session = FindByIqNumber(ParseIqId(iq));
    // Answers for incoming sessions, or for numbers no session holds, are ignored.
    if (session == nullptr || !session->outgoing)
        return;
    if (TypeIs(iq, "result")) {
        const XmlNode* value = XmlNode::GetChild(StreamMethodField(iq.FindChildInNs("si", JabberNs::Si)), "value");
        const std::string chosen = value ? value->Text().ToUtf8() : std::string();
        // The chosen namespace is compared case-insensitively. SOCKS5 is also accepted only while
        // a proxy is still configured.
        if (YolAsciiEqualsNoCase(chosen, JabberNs::Ibb)) {
            SendIbbOpen(*session);
        } else if (YolAsciiEqualsNoCase(chosen, JabberNs::Bytestreams) && !ports.BytestreamProxy().IsEmpty()) {
            session->method = TransferMethod::Socks5Bytestreams;
            QueryProxyStreamHost(*session);
        } else {
            FailSession(session, CYolString(u"the peer chose a stream method this account cannot use"));
        }
        return;
    }
    if (TypeIs(iq, "error")) {
        const XmlNode* error = iq.GetChild("error");
        const CYolString* type = XmlNode::GetAttr(error, "type");
        // An error of type cancel counts as the peer refusing, reported as cancelled with no text;
        // any other error is a failure with its reason.
        const bool refused = type != nullptr && type->ToUtf8() == "cancel";
        ReportWithoutSizes(*session, refused ? FTState::Cancelled : FTState::Failed,
                           refused ? CYolString() : TransferErrorReason(iq));
        DropSession(session);
    }
}

// ---- the sending pump ----

bool XmppFileTransfer::SendTransferChunk(Session& session) {
    // Every byte handed over is not yet every byte received: the receiver
    // answers the in-band close once it has them all; a SOCKS5 stream ends
    // after the last byte, and the receiver, having read to its end, hangs
    // up. Either completes the file.
    if (session.Whole()) {
        // Once every byte has been handed over, the in-band close waits for its answer before
        // completing, and a SOCKS5 stream is only ended for sending.
        if (session.ibbOpen)
            SendIbbClose(session, AnswerTo(&XmppFileTransfer::OnIbbCloseResult));
        else if (session.method == TransferMethod::Socks5Bytestreams)
            links.EndSending(session.socket);
        return true;
    }
    // The first chunk's progress report also activates the transfer in the list.
    const bool first = session.doneSize == 0;
    std::string chunk;
    if (!session.TakeChunk(kChunkSize, chunk)) {
        // false means the session has been failed and destroyed, so the caller must not use it
        // again.
        FailSession(&session, session.Failure());
        return false;
    }
    if (session.method == TransferMethod::InBandBytestreams) {
        SendIbbData(session, chunk);
    } else if (!links.SendTransfer(session.socket, chunk)) {
        FailSession(&session, CYolString(TransferReason::kSendFailed));
        return false;
    }
    Report(session, FTState::Progress, first);
    return true;
}

void XmppFileTransfer::SendingDone(Session& session) {
    // The completion report is sent before the session, and with it its socket, goes away.
    Report(session, FTState::Completed, false);
    DropSession(&session);
}
