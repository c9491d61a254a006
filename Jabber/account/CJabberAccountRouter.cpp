// The stanza router: every top-level element of the stream comes here and
// goes to its handler; iqs go through the registry of request handlers and
// the table of answers the account waits for.

#include "CJabberAccount.h"
#include "JabberPlugin.h"
#include "JabberStrings.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

int IqTypeOf(const CYolString* type) {
    if (!type)
        return 0;
    if (*type == u"get")
        return IqType::Get;
    if (*type == u"set")
        return IqType::Set;
    return 0;
}

}  // namespace

// Every top-level element goes by its namespace and local name, whatever
// prefix the server wrote; anything not listed is dropped, the TLS
// "proceed" among them (the secure socket is chosen before connecting).
// The login's own elements are taken only until the session is established,
// messages and presences only after it; a stream error ends either, and iqs
// serve both (binding the resource and starting the session are iqs).
const PluginRoute<CJabberAccount, CJabberAccount::StanzaKey, XmlNode> CJabberAccount::kStanzaRoutes[] = {
    {{JabberNs::Compress, "compressed"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnCompressed(e); }},
    {{JabberNs::Compress, "failure"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnCompressionFailure(e); }},
    {{JabberNs::Streams, "features"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnFeatures(e); }},
    {{JabberNs::Sasl, "success"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnSaslSuccess(e); }},
    {{JabberNs::Sasl, "failure"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnSaslFailure(e); }},
    {{JabberNs::Sasl, "challenge"}, RoutePhase::Login, [](CJabberAccount& a, const XmlNode& e) { a.login.OnSaslChallenge(e); }},
    {{JabberNs::Streams, "error"}, RoutePhase::Any, [](CJabberAccount& a, const XmlNode& e) { a.OnStreamError(e); }},
    {{JabberNs::Client, "iq"}, RoutePhase::Any, [](CJabberAccount& a, const XmlNode& e) { a.DispatchIq(e); }},
    {{JabberNs::Client, "message"}, RoutePhase::Session, [](CJabberAccount& a, const XmlNode& e) { a.OnMessage(e); }},
    {{JabberNs::Client, "presence"}, RoutePhase::Session, [](CJabberAccount& a, const XmlNode& e) { a.OnPresence(e); }},
};

void CJabberAccount::OnStanza(const XmlNode& element) {
    const XmppExpandedName name = streamScope.NameOf(element);
    RouteFrame(kStanzaRoutes, login.State() == LoginState::Established, StanzaKey{name.ns, name.local}, *this,
               element);
}

bool CJabberAccount::AnswersRosterRequest(const XmlNode& start) const {
    if (rosterRequest < 0 || !streamScope.NameOf(start).Is(JabberNs::Client, "iq") ||
        ParseIqId(start) != rosterRequest)
        return false;
    const CYolString* type = start.GetAttr("type");
    const CYolString* from = start.GetAttr("from");
    return type && *type == u"result" && (!from || from->IsEmpty() || IsOwnBareJid(*from));
}

size_t CJabberAccount::StanzaAllowance(const XmlNode& start) {
    return AnswersRosterRequest(start) ? kRosterStanzaBytes : 0;
}

// Every stanza lost to its size leaves a line behind. Messages are what a
// contact can make that large and what the user would miss without a
// trace, so the user is told. An answer the account waits for becomes an
// error answer, so that whatever waits on it fails as it would on the
// server's own error; a roster too large even for its allowance leaves
// the session without a list, so the account goes offline and says why
// (trying again would only fetch it again). A stanza whose start tag alone
// was too large has no name left to go by.
void CJabberAccount::OnStanzaDropped(const XmlNode& element, uint64_t bytes, size_t limit) {
    const CYolString* from = element.GetAttr("from");
    const CYolString* id = element.GetAttr("id");
    const std::string sender = element.Name().empty()      ? "an unknown sender"
                               : from && !from->IsEmpty() ? from->ToUtf8()
                                                          : "the server";
    std::fprintf(stderr, "Jabber: %s: dropped <%s> from %s (id %s) of %llu bytes, over the limit of %zu\n",
                 GetOwnBareJid().ToUtf8().c_str(), element.Name().empty() ? "?" : element.Name().c_str(),
                 sender.c_str(),
                 id ? id->ToUtf8().c_str() : "none", static_cast<unsigned long long>(bytes), limit);
    const XmppExpandedName name = streamScope.NameOf(element);
    if (name.Is(JabberNs::Client, "iq")) {
        const CYolString* type = element.GetAttr("type");
        if (!type || (*type != u"result" && *type != u"error"))
            return;
        if (AnswersRosterRequest(element)) {
            Disconnect();
            ShowText(JabberPlugin::UiString(JabberStrRosterTooLarge));
            return;
        }
        XmlNode answer("iq");
        answer.SetAttrNarrow("type", "error");
        if (id)
            answer.SetAttr("id", *id);
        if (from)
            answer.SetAttr("from", *from);
        XmlNode& error = answer.AddChild("error");
        error.SetAttrNarrow("type", "wait");
        error.AddNsChild("resource-constraint", CYolString::FromUtf8(JabberNs::Stanzas));
        DispatchIq(answer);
        return;
    }
    if (!element.Name().empty() && !name.Is(JabberNs::Client, "message"))
        return;
    if (!from || from->IsEmpty()) {
        ShowText(JabberPlugin::UiString(JabberStrUnknownMessageTooLarge));
        return;
    }
    CYolFormatString text(JabberPlugin::UiString(JabberStrMessageTooLarge));
    text.AddParam(CYolString(u"contact"), BareJidCopy(*from));
    ShowText(text.GetLocalized());
}

void CJabberAccount::DispatchIq(const XmlNode& iq) {
    const CYolString* typeText = iq.GetAttr("type");
    if (!typeText)
        return;
    int number = ParseIqId(iq);
    int type = IqTypeOf(typeText);
    if (type != 0 && workQueue.Offer(iq, type))
        return;
    if (*typeText == u"result" || *typeText == u"error") {
        if (IqAnswer answer = pendingIqs.Take(number, iq.GetAttr("from")))
            answer(iq);
        return;
    }
    if (type == 0)
        return;
    XmlNode reply = MakeIqReply("error", iq.GetAttr("id"), iq.GetAttr("from"));
    XmlNode& error = reply.AddChild("error");
    error.SetAttrNarrow("type", "cancel");
    error.AddNsChild("service-unavailable", CYolString::FromUtf8(JabberNs::Stanzas));
    SendStanza(reply);
}

bool CJabberAccount::IsOwnAddress(const CYolString& from) const {
    if (SameJid(from, GetOwnBareJid()) || SameJid(from, settings.server))
        return true;
    const CYolString& bound = login.BoundJid();
    return !bound.IsEmpty() && (SameJid(from, bound) || SameJid(from, BareJidCopy(bound)));
}

int CJabberAccount::SendIq(XmlNode& iq, IqAnswer answer, int key) {
    int number = pendingIqs.NextNumber();
    iq.SetId(number);
    if (answer) {
        const CYolString* to = iq.GetAttr("to");
        pendingIqs.Add(number, key, std::move(answer), to ? *to : CYolString());
    }
    SendStanza(iq);
    return number;
}

void CJabberAccount::PingServer(IqAnswer answered) {
    XmlNode ping = MakeIq("get", -1, settings.server);
    ping.AddChild("ping").SetAttrNarrow("xmlns", JabberNs::Ping);
    SendIq(ping, std::move(answered));
}

unsigned int CJabberAccount::KeepAlive(void* context) {
    auto* account = static_cast<CJabberAccount*>(context);
    if (!account || !account->status.SignedIn())
        return 0;
    account->SendText(" ");
    return kKeepAliveMs;
}
