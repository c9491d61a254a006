/*
 * Drives an account's sign-in as a state machine. Each server element or iq answer is acted on
 * only while `state` holds the value that its request set, so stray or repeated elements are
 * dropped. OpenStream sends the header and OnStreamHeader records the stream id. OnFeatures
 * records the offer and may negotiate zlib, then ChooseSignIn picks SASL, iq-auth or, on the
 * stream after a completed SASL exchange, resource binding. Compression and SASL success both
 * reset and reopen the stream, so features arrive again and pass through ChooseSignIn once more.
 * Establish, GiveUp and Refuse each set a state that no handler waits for.
 */
#include "XmppLogin.h"

#include "JabberNamespaces.h"

#include <algorithm>

namespace {

// The longest own JID the bind answer may set, in UTF-16 units.
constexpr int kMaxOwnJid = 256;

// A missing attribute never matches; a present one is compared with the value converted from
// UTF-8.
bool HasAttr(const XmlNode& element, std::string_view name, std::string_view value) {
    const CYolString* attr = element.GetAttr(name);
    return attr && *attr == CYolString::FromUtf8(value);
}

bool IsType(const XmlNode& iq, std::string_view type) { return HasAttr(iq, "type", type); }

// Used for both "auth" and "response": the payload becomes the element's text, in the SASL
// namespace.
XmlNode SaslElement(std::string_view name, const std::string& text) {
    XmlNode element;
    element.InitWithText(name, text);
    element.SetAttrNarrow("xmlns", JabberNs::Sasl);
    return element;
}

}  // namespace

// A fresh copy is taken each time a mechanism is built, so the mechanism sees the settings as they
// are when SASL starts; the stored hash array is copied whole.
SaslCredentials XmppLogin::Credentials() const {
    const XmppAccountSettings& settings = owner.LoginSettings();
    SaslCredentials credentials;
    credentials.login = settings.userName;
    credentials.domain = settings.server;
    credentials.password = settings.password;
    credentials.passwordHashed = settings.passwordHashed != 0;
    std::copy(std::begin(settings.passwordHash), std::end(settings.passwordHash), credentials.passwordHash);
    return credentials;
}

void XmppLogin::Begin() {
    // Clearing the mechanism keeps ChooseSignIn from binding on a new connection because of an
    // earlier connection's completed SASL. legacyOnly is not cleared here, so a server once seen
    // without a version keeps getting iq-auth.
    sasl.reset();
    sessionRequired = false;
    OpenStream();
}

void XmppLogin::OpenStream() {
    // Also reached after compression and after SASL success; setting StreamStart first is what
    // lets OnStreamHeader accept the next header.
    state = LoginState::StreamStart;
    XmlNode header("stream:stream");
    header.SetPrefix("<?xml version='1.0' encoding='UTF-8'?>");
    // The header is sent as an open tag; its end tag comes from the owner's EndStream.
    header.SetKeepOpen(true);
    header.SetAttr("to", owner.LoginSettings().server);
    header.SetAttrNarrow("xmlns", JabberNs::Client);
    header.SetAttrNarrow("xmlns:stream", JabberNs::Streams);
    header.SetAttrNarrow("xml:lang", "en");
    header.SetAttrNarrow("version", "1.0");
    sink.SendStanza(header);
}

void XmppLogin::Stop() {
    state = LoginState::Idle;
    sasl.reset();
}

void XmppLogin::OnStreamHeader(const XmlNode& element) {
    // A second header on the same stream is ignored.
    if (state != LoginState::StreamStart)
        return;
    // An empty or absent id leaves the earlier streamId in place; the iq-auth digest needs a
    // non-empty one.
    if (const CYolString* id = element.GetAttr("id"); id && !id->IsEmpty())
        streamId = id->ToUtf8();
    if (!element.GetAttr("version"))
        legacyOnly = true;
    // A server that once spoke without a version gets iq-auth at once, and
    // its features, if any come, would start a second login.
    if (legacyOnly)
        StartLegacyAuth();
    else
        state = LoginState::Features;
}

void XmppLogin::OnFeatures(const XmlNode& element) {
    if (state != LoginState::Features)
        return;
    // Starts from an empty offer so nothing from an earlier stream's features carries over.
    offered = Offer();
    for (int i = 0; i < element.ChildCount(); ++i) {
        const XmlNode& child = element.ChildAt(i);
        const std::string& name = child.Name();
        if (name == "compression") {
            // GetNthChild counts from 1 and the loop stops at the first missing child; any
            // "method" equal to "zlib" sets the flag.
            for (int m = 1; const XmlNode* method = child.GetNthChild("method", m); ++m)
                offered.zlib = offered.zlib || method->Text() == u"zlib";
        } else if (name == "mechanisms") {
            // Noted even when no known mechanism is listed, so ChooseSignIn can refuse with
            // NoMethod instead of falling back.
            offered.mechanisms = true;
            for (int m = 1; const XmlNode* mechanism = child.GetNthChild("mechanism", m); ++m) {
                offered.digest = offered.digest || mechanism->Text() == u"DIGEST-MD5";
                offered.plain = offered.plain || mechanism->Text() == u"PLAIN";
            }
        } else if (name == "auth") {
            offered.legacyAuth = true;
        } else if (name == "session") {
            offered.session = true;
        }
    }
    // Compression is switched on once per connection; the stream after it
    // must not start a second one.
    if (offered.zlib && owner.LoginSettings().compression && !owner.IsCompressionActive() &&
        owner.StartCompression()) {
        // Reached only when zlib is offered, enabled in the settings, not yet active and
        // StartCompression succeeded; otherwise sign-in goes on uncompressed.
        XmlNode compress("compress");
        compress.SetAttrNarrow("xmlns", JabberNs::Compress);
        compress.AddTextChild("method", "zlib");
        state = LoginState::Compression;
        sink.SendStanza(compress);
        return;
    }
    ChooseSignIn();
}

void XmppLogin::ChooseSignIn() {
    // Order: DIGEST-MD5, then PLAIN, then NoMethod when mechanisms come without iq-auth. Features
    // without mechanisms after a completed SASL exchange lead to binding; anything else falls back
    // to iq-auth. Example: only an unknown mechanism plus "auth" gives iq-auth, and the same
    // without "auth" refuses.
    if (offered.mechanisms && offered.digest)
        StartSasl(std::make_unique<SaslDigestMd5>(Credentials()));
    else if (offered.mechanisms && offered.plain)
        StartSasl(std::make_unique<SaslPlain>(Credentials()));
    else if (offered.mechanisms && !offered.legacyAuth)
        Refuse(LoginFailure::NoMethod);
    else if (!offered.mechanisms && sasl && sasl->Completed())
        StartBind(offered.session);
    else
        StartLegacyAuth();
}

void XmppLogin::StartSasl(std::unique_ptr<SaslMechanism> mechanism) {
    sasl = std::move(mechanism);
    state = LoginState::Sasl;
    XmlNode auth = SaslElement("auth", sasl->InitialResponse());
    auth.SetAttrNarrow("mechanism", sasl->Name());
    sink.SendStanza(auth);
}

void XmppLogin::OnCompressed(const XmlNode&) {
    if (state != LoginState::Compression)
        return;
    // Compression is activated and the stream reset before the new header goes, so the new stream
    // starts compressed and the server's next bytes are read as a new stream.
    owner.ActivateCompression();
    owner.ResetStream();
    OpenStream();
}

// The server would not compress (whatever its reason): the stream goes on
// uncompressed, with the rest of the features it offered.
void XmppLogin::OnCompressionFailure(const XmlNode&) {
    if (state != LoginState::Compression)
        return;
    // `offered` still holds the same features element's offer, so sign-in proceeds without waiting
    // for new features.
    owner.AbandonCompression();
    state = LoginState::Features;
    ChooseSignIn();
}

void XmppLogin::OnSaslChallenge(const XmlNode& element) {
    if (state != LoginState::Sasl)
        return;
    std::string response;
    // A challenge the mechanism cannot answer ends the login as a credentials failure.
    if (!sasl->ChallengeResponse(element.Text(), response)) {
        Refuse();
        return;
    }
    sink.SendStanza(SaslElement("response", response));
}

void XmppLogin::OnSaslSuccess(const XmlNode& element) {
    if (state != LoginState::Sasl)
        return;
    // A DIGEST-MD5 server that never proved it knows the password is not
    // the server the account trusts with its session.
    if (!sasl->AcceptSuccess(element.Text())) {
        Refuse();
        return;
    }
    // The restarted stream's features carry no mechanisms, and because `sasl` now reports
    // completion ChooseSignIn binds.
    owner.ResetStream();
    OpenStream();
}

// A server may refuse before it has read any "auth" of ours, as well as in
// answer to one; once the login is past authentication a "failure" answers
// nothing of ours.
void XmppLogin::OnSaslFailure(const XmlNode&) {
    if (state != LoginState::Features && state != LoginState::Sasl)
        return;
    Refuse();
}

void XmppLogin::StartLegacyAuth() {
    state = LoginState::LegacyAuth;
    // A "get" carrying only the username asks which fields the server wants; its answer goes to
    // OnLegacyAuthFields.
    XmlNode iq = MakeIq("get", -1, CYolString());
    iq.AddQuery(JabberNs::IqAuth).AddWideTextChild("username", owner.LoginSettings().userName);
    sink.SendIq(iq, [this](const XmlNode& answer) { OnLegacyAuthFields(answer); });
}

void XmppLogin::OnLegacyAuthFields(const XmlNode& iq) {
    if (state != LoginState::LegacyAuth)
        return;
    if (IsType(iq, "error")) {
        Refuse();
        return;
    }
    // Answers that are neither error nor result are ignored and the login keeps waiting.
    if (!IsType(iq, "result"))
        return;
    const XmppAccountSettings& settings = owner.LoginSettings();
    const XmlNode* fields = iq.GetChild("query");
    // The digest is used only when it is offered and a stream id is known, since its input is the
    // stream id followed by the password: id "abc" and password "pw" give LegacyDigest("abcpw").
    bool digest = XmlNode::GetChild(fields, "digest") && !streamId.empty();
    bool password = XmlNode::GetChild(fields, "password") != nullptr;
    if (!digest && !password) {
        Refuse(LoginFailure::NoMethod);
        return;
    }
    XmlNode set = MakeIq("set", -1, CYolString());
    XmlNode& query = set.AddQuery(JabberNs::IqAuth);
    query.AddWideTextChild("username", settings.userName);
    if (digest)
        query.AddTextChild("digest", LegacyDigest(streamId + settings.password.ToUtf8()));
    else
        query.AddWideTextChild("password", settings.password);
    // The resource is sent only when the server's fields list one.
    if (XmlNode::GetChild(fields, "resource"))
        query.AddWideTextChild("resource", settings.resource);
    sink.SendIq(set, [this](const XmlNode& answer) { OnLegacyAuthResult(answer); });
}

void XmppLogin::OnLegacyAuthResult(const XmlNode& iq) {
    if (state != LoginState::LegacyAuth)
        return;
    if (IsType(iq, "result"))
        Establish();
    else if (IsType(iq, "error"))
        Refuse();
}

void XmppLogin::StartBind(bool session) {
    // Stored for OnBindResult, which sends the session request only when it is set.
    sessionRequired = session;
    state = LoginState::Bind;
    XmlNode iq = MakeIq("set", -1, CYolString());
    iq.AddNsChild("bind", CYolString::FromUtf8(JabberNs::Bind))
        .AddWideTextChild("resource", owner.LoginSettings().resource);
    sink.SendIq(iq, [this](const XmlNode& answer) { OnBindResult(answer); });
}

void XmppLogin::OnBindResult(const XmlNode& iq) {
    if (state != LoginState::Bind)
        return;
    if (const XmlNode* bind = iq.GetChild("bind")) {
        const XmlNode* jid = bind->GetChild("jid");
        // A non-empty JID from the server replaces boundJid, cut to kMaxOwnJid units: a 300-unit
        // JID keeps its first 256.
        if (jid && !jid->Text().IsEmpty() && jid->Text() != boundJid)
            boundJid = jid->Text().Length() > kMaxOwnJid ? jid->Text().Substring(0, kMaxOwnJid) : jid->Text();
        // Without a session offer, the bind alone completes the login.
        if (!sessionRequired) {
            Establish();
            return;
        }
        state = LoginState::Session;
        XmlNode session = MakeIq("set", -1, CYolString());
        session.AddNsChild("session", CYolString::FromUtf8(JabberNs::Session));
        sink.SendIq(session, [this](const XmlNode& answer) { OnSessionResult(answer); });
    } else if (iq.GetChild("error")) {
        GiveUp();
    }
}

void XmppLogin::OnSessionResult(const XmlNode& iq) {
    // Any other answer leaves the login waiting in Session.
    if (state == LoginState::Session && IsType(iq, "result"))
        Establish();
}

void XmppLogin::Establish() {
    // The state is set before the owner is told, so the owner sees the login as established.
    state = LoginState::Established;
    owner.LoginEstablished();
}

void XmppLogin::GiveUp() {
    state = LoginState::Idle;
    owner.EndStream();
}

// The owner's disconnect stops the login in turn: nothing may follow here.
void XmppLogin::Refuse(LoginFailure why) {
    // Idle is set before the owner calls, so any element delivered during them fails the state
    // checks.
    state = LoginState::Idle;
    owner.EndStream();
    owner.LoginRefused(why);
}
