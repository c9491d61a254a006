// In-band bytestreams of file transfers: the file in Base64 blocks inside
// the XMPP stream, each in an iq, a few at a time at the pace of the
// receiver's answers.

#include "XmppFileTransfer.h"

#include "JabberNamespaces.h"
#include "YolAsciiText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace {

// Builds the bare in-band element (open, data or close) that each in-band iq carries, tagged with
// the stream's sid so that both ends can match it to a session.
XmlNode IbbElement(std::string_view name, const CYolString& sid) {
    XmlNode element(name);
    element.SetAttrNarrow("xmlns", JabberNs::Ibb);
    element.SetAttr("sid", sid);
    return element;
}

// Answers a peer's in-band request. A null condition gives an empty result. Any other condition
// gives an error of type cancel naming that stanza condition.
void AnswerRequest(XmppStanzaSink& sink, const IqRequest& request, const char* condition) {
    XmlNode reply = MakeIqAnswer(condition ? "error" : "result", request);
    if (condition) {
        XmlNode& error = reply.AddChild("error");
        error.SetAttrNarrow("type", "cancel");
        error.AddNsChild(condition, CYolString::FromUtf8(JabberNs::Stanzas));
    }
    sink.SendStanza(reply);
}

// Lets unique_ptr release the buffers the Base64 helpers return with std::free.
struct FreeDeleter {
    void operator()(char* bytes) const { std::free(bytes); }
};

}  // namespace

// The first non-empty text child wins at once, even if a condition came before it. Otherwise the
// first non-text child's name is used. For example, an error holding only an item-not-found
// element yields "item-not-found".
CYolString TransferErrorReason(const XmlNode& iq) {
    const XmlNode* error = iq.GetChild("error");
    CYolString condition;
    for (int i = 0; error != nullptr && i < error->ChildCount(); ++i) {
        const XmlNode& child = error->ChildAt(i);
        if (child.Name() == "text" && !child.Text().IsEmpty())
            return child.Text();
        if (condition.IsEmpty() && child.Name() != "text")
            condition = CYolString::FromUtf8(child.Name());
    }
    return condition.IsEmpty() ? CYolString(u"the peer answered with an error") : condition;
}

// ---- sender ----

void XmppFileTransfer::SendIbbOpen(Session& session) {
    XmlNode iq = MakeIq("set", -1, session.peerJid);
    XmlNode& open = iq.AdoptChild(IbbElement("open", session.sid));
    open.SetAttrNarrow("block-size", std::to_string(kChunkSize));
    // Our blocks go in iqs, whose answers pace them.
    open.SetAttrNarrow("stanza", "iq");
    // The open's number is kept on the session, where its answer is matched back to it.
    session.iqNumber = sink.SendIq(iq, AnswerTo(&XmppFileTransfer::OnIbbOpenResult));
}

void XmppFileTransfer::OnIbbOpenResult(const XmlNode& iq) {
    // Only now may data go.
    if (Session* session = AnsweredSession(iq)) {
        // Setting ibbOpen lets PumpInBand start, and this first call fills the window with up to
        // kInBandWindow blocks.
        session->ibbOpen = true;
        PumpInBand(*session);
    }
}

void XmppFileTransfer::SendIbbData(Session& session, const std::string& bytes) {
    // The Base64 text below is cut at `length`, so after encoding it holds the text's size rather
    // than the raw byte count.
    int length = static_cast<int>(bytes.size());
    std::unique_ptr<char, FreeDeleter> text(CYolString::Base64Encode(bytes.data(), length));
    XmlNode iq = MakeIq("set", -1, session.peerJid);
    XmlNode& data = iq.AdoptChild(IbbElement("data", session.sid));
    data.SetAttrNarrow("seq", std::to_string(session.nextSeq));
    data.SetText(CYolString::FromUtf8(std::string_view(text.get(), static_cast<size_t>(length))));
    // The sequence runs modulo 65536, as both ends count it.
    ++session.nextSeq;
    ++session.blocksOut;
    // The answer finds its stream by name: the stream may have ended by then.
    sink.SendIq(iq, [this, sid = session.sid, peer = session.peerJid](const XmlNode& answer) {
        OnIbbDataAnswer(answer, sid, peer);
    });
}

void XmppFileTransfer::PumpInBand(Session& session) {
    // For a file of three blocks with a window of four, blocks 0, 1 and 2 go out and blocksOut is
    // 3. The loop then sees the whole file handed over and returns. Each answer lowers the count,
    // and at 0 this loop calls SendTransferChunk one last time, which brings the close.
    while (session.ibbOpen && session.blocksOut < kInBandWindow) {
        // Every byte handed over: the close waits for the last answer.
        const bool whole = session.Whole();
        if (whole && session.blocksOut > 0)
            return;
        if (!SendTransferChunk(session) || whole)
            return;
    }
}

void XmppFileTransfer::OnIbbDataAnswer(const XmlNode& iq, const CYolString& sid, const CYolString& peer) {
    Session* session = FindBySid(sid, &peer);
    // The sid and peer captured at send time locate the stream. Answers for a stream that ended or
    // closed, or answers arriving when no block is outstanding, are dropped.
    if (session == nullptr || !session->outgoing || !session->ibbOpen || session->blocksOut == 0)
        return;
    const CYolString* type = iq.GetAttr("type");
    // Any type other than result (compared case-insensitively) fails the whole transfer with the
    // peer's reason.
    if (type == nullptr || !YolAsciiEqualsNoCase(type->ToUtf8(), "result")) {
        FailSession(session, TransferErrorReason(iq));
        return;
    }
    --session->blocksOut;
    // An answered block is progress, also where no block follows it, so
    // that a stream waiting for its last answers is not taken as silent.
    if (session->Whole())
        Report(*session, FTState::Progress, false);
    PumpInBand(*session);
}

void XmppFileTransfer::SendIbbClose(Session& session, IqAnswer answer) {
    // This is cleared before sending, so PumpInBand sends no further blocks and OnIbbDataAnswer
    // ignores late answers.
    session.ibbOpen = false;
    XmlNode iq = MakeIq("set", -1, session.peerJid);
    iq.AdoptChild(IbbElement("close", session.sid));
    const int number = sink.SendIq(iq, std::move(answer));
    // The number is stored only when the send gave a positive one. Otherwise the session keeps its
    // previous number.
    if (number > 0)
        session.iqNumber = number;
}

void XmppFileTransfer::OnIbbCloseResult(const XmlNode& iq) {
    // The receiver took the close: it has the whole file.
    if (Session* session = AnsweredSession(iq))
        SendingDone(*session);
}

// ---- receiver ----

void XmppFileTransfer::OnIbbRequest(const XmlNode& iq, const IqRequest& request) {
    const XmlNode* element = iq.GetFirstChild();
    const CYolString* sid = XmlNode::GetAttr(element, "sid");
    Session* session = sid && request.from ? FindBySid(*sid, request.from) : nullptr;
    // A sid of our own offer, or of an offer the user has not accepted, is treated as unknown.
    if (session != nullptr && (session->outgoing || !session->accepted))
        session = nullptr;
    if (session == nullptr || element == nullptr) {
        AnswerRequest(sink, request, "item-not-found");
        return;
    }
    const std::string& name = element->Name();
    if (name == "open") {
        session->method = TransferMethod::InBandBytestreams;
        session->ibbOpen = true;
        // The sequence restarts at 0 with each open, so data blocks must then arrive numbered 0,
        // 1, 2 and so on.
        session->nextSeq = 0;
        AnswerRequest(sink, request, nullptr);
    } else if (name == "close") {
        session->ibbOpen = false;
        const bool whole = session->Whole();
        // A close completes the transfer only when every byte has arrived. An early close is
        // refused with item-not-found and the partial file is dropped.
        AnswerRequest(sink, request, whole ? nullptr : "item-not-found");
        if (!whole) {
            FailSession(session, CYolString(TransferReason::kPeerStopped));
            return;
        }
        session->KeepFile();
        Report(*session, FTState::Completed, false);
        DropSession(session);
    } else if (name == "data") {
        // False covers both an unknown stream and broken data. Only broken data also fails a
        // session.
        AnswerRequest(sink, request, HandleIbbData(*element, request.from) ? nullptr : "not-acceptable");
    } else {
        AnswerRequest(sink, request, "bad-request");
    }
}

bool XmppFileTransfer::OnIbbMessage(const XmlNode& message) {
    const XmlNode* data = message.FindChildInNs("data", JabberNs::Ibb);
    if (data == nullptr)
        return false;
    const CYolString* type = message.GetAttr("type");
    // An error that bounced back still counts as in-band data, so it is not shown as chat, but it
    // touches no session.
    if ((type != nullptr && type->ToUtf8() == "error") || message.GetChild("error") != nullptr)
        return true;
    HandleIbbData(*data, message.GetAttr("from"));
    return true;
}

bool XmppFileTransfer::HandleIbbData(const XmlNode& data, const CYolString* from) {
    const CYolString* sid = data.GetAttr("sid");
    const CYolString* seq = data.GetAttr("seq");
    Session* session = sid && from ? FindBySid(*sid, from) : nullptr;
    if (session == nullptr || session->outgoing || !session->ibbOpen || seq == nullptr)
        return false;
    const std::string digits = seq->ToUtf8();
    unsigned int number = 0;
    // The seq attribute must parse fully as a number and equal nextSeq. With 7 expected, "7"
    // passes, while "7x" or "8" fails the session.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    int length = 0;
    std::unique_ptr<char, FreeDeleter> bytes(
        data.Text().IsEmpty() ? nullptr : CYolString::Base64Decode(data.Text().c_str(), length));
    if (error != std::errc() || end != digits.data() + digits.size() || number != session->nextSeq ||
        bytes == nullptr) {
        FailSession(session, CYolString(TransferReason::kBrokenData));
        return false;
    }
    ++session->nextSeq;
    ReceiveBytes(*session, reinterpret_cast<const uint8_t*>(bytes.get()), static_cast<size_t>(length));
    return true;
}
