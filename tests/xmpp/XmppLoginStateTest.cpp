// The login as a state machine, driven without an account: every login
// element offered in every state, the iq answers of the login arriving late
// or twice, and the paths from the first header to the session.

#include "RecordingStanzaSink.h"
#include "XmlStreamParser.h"
#include "XmppLogin.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

using namespace XmppTest;

namespace {

// Drives an XmppLogin through its states with no account behind it, checking after each step the
// state, the stanzas sent and the calls made on the owner. LoginRig holds a recording sink, a
// LoginOwner that records each call by name, and the login built on both. The owner keeps a back
// pointer to the login so that a refusal can stop it. DriveTo brings a fresh login to a chosen
// state and then clears what went out, so each test sees only its own effects. Tests then offer
// login elements or replay IqAnswer callbacks captured from the sink, including late and repeated
// ones.
const std::string kSasl = "urn:ietf:params:xml:ns:xmpp-sasl";
const std::string kHeader =
    "<?xml version='1.0' encoding='UTF-8'?><stream:stream to='capulet.example' xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' xml:lang='en' version='1.0'>";
// The legacy request expected whenever the login enters LegacyAuth. The id is written as 'yol_N',
// and Sent passes every stanza through WithoutIds before comparing.
const std::string kIqAuthGet =
    "<iq type='get' id='yol_N'><query xmlns='jabber:iq:auth'><username>juliet</username></query></iq>";

// The first element inside a stream holding `xml`.
XmlNode Parse(std::string_view xml) {
    // Stays with an empty name when the input yields no complete element; the EXPECT below then
    // fails but the empty node is still returned.
    XmlNode out;
    XmlStreamParser parser;
    // Level 2 with End fires once a child of the wrapper opened below is complete, so the callback
    // always gets a whole element.
    parser.SetCallback(
        2, XmlStreamParser::End,
        [](XmlNode* element, void* context) {
            auto* target = static_cast<XmlNode*>(context);
            // Only the first complete child is kept; any later sibling finds the name already set
            // and is ignored.
            if (target->Name().empty())
                *target = std::move(*element);
        },
        &out);
    // The wrapper is never closed, because only its child has to be closed for the callback to
    // fire.
    std::string stream = "<s>" + std::string(xml);
    parser.Feed(stream);
    EXPECT_FALSE(out.Name().empty()) << xml;
    return out;
}

// With version false the header has no version attribute. The table below expects that to send a
// login in StreamStart to LegacyAuth.
XmlNode ServerHeader(bool version) {
    XmlNode header("stream:stream");
    header.SetAttrNarrow("id", "s1");
    if (version)
        header.SetAttrNarrow("version", "1.0");
    return header;
}

// Each override appends its name to calls. StartCompression always accepts, and the compressed
// flag turns true only through ActivateCompression.
class LoginOwner final : public MXmppLoginOwner {
public:
    const XmppAccountSettings& LoginSettings() const override { return settings; }
    bool StartCompression() override {
        Note("compression-start");
        return true;
    }
    void ActivateCompression() override {
        compressed = true;
        Note("compression-on");
    }
    bool IsCompressionActive() const override { return compressed; }
    void AbandonCompression() override { Note("compression-off"); }
    void ResetStream() override { Note("reset"); }
    void EndStream() override { Note("end"); }
    // As the account does: its disconnect stops the login.
    void LoginRefused(LoginFailure why) override {
        Note(why == LoginFailure::NoMethod ? "no-method" : "refused");
        // Dereferences login, so owner.login must be set before any refusal can happen; LoginRig's
        // constructor sets it.
        login->Stop();
    }
    void LoginEstablished() override { Note("established"); }

    // Joins the names with commas; "end" followed by "refused" reads "end,refused".
    void Note(const char* call) { calls += calls.empty() ? call : std::string(",") + call; }

    XmppAccountSettings settings;
    XmppLogin* login = nullptr;
    bool compressed = false;
    std::string calls;
};

// A login on a recording sink, with an owner that records what it is asked.
class LoginRig {
public:
    // The expected PLAIN payload and the legacy digest below are built from these exact values, so
    // changing any of them changes those expected strings.
    LoginRig() {
        owner.settings.userName = CYolString::FromUtf8("juliet");
        owner.settings.server = CYolString::FromUtf8("capulet.example");
        owner.settings.password = CYolString::FromUtf8("r0m30myr0m30");
        owner.settings.resource = CYolString::FromUtf8("Yol");
        owner.login = &login;
    }

    void Features(const std::string& inner) { login.OnFeatures(Parse("<stream:features>" + inner + "</stream:features>")); }
    void Plain() { Features("<mechanisms xmlns='" + kSasl + "'><mechanism>PLAIN</mechanism></mechanisms>"); }
    // Answers the newest waiting request of the login with an iq of `type`.
    void Answer(const std::string& type, const std::string& inner = "") {
        // Answers only the newest waiting request, and fails the test when sink.Answer returns
        // false.
        EXPECT_TRUE(sink.Answer(sink.LastWaiting(), Parse("<iq type='" + type + "'>" + inner + "</iq>")));
    }

    // Brings a fresh login to `state` along the shortest PLAIN path.
    // What went out on the way is dropped.
    void DriveTo(LoginState state) {
        // Begin leads to StreamStart, and a versioned header then leads to Features. Idle gets
        // neither call, and StreamStart gets only Begin.
        if (state != LoginState::Idle)
            login.Begin();
        if (state != LoginState::Idle && state != LoginState::StreamStart)
            login.OnStreamHeader(ServerHeader(true));
        switch (state) {
        case LoginState::Compression:
            // Compression is enabled before the features arrive, which lets the offered zlib
            // method lead to Compression.
            owner.settings.compression = true;
            Features("<compression xmlns='http://jabber.org/features/compress'><method>zlib</method></compression>");
            break;
        case LoginState::Sasl:
            Plain();
            break;
        case LoginState::LegacyAuth:
            Features("<auth xmlns='http://jabber.org/features/iq-auth'/>");
            break;
        case LoginState::Bind:
        case LoginState::Session:
        case LoginState::Established:
            Plain();
            // Success restarts the stream, so a new header and features offering bind and session
            // are needed to reach Bind. One result answer then leads to Session, and a second one
            // leads to Established.
            login.OnSaslSuccess(Parse("<success xmlns='" + kSasl + "'/>"));
            login.OnStreamHeader(ServerHeader(true));
            Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>");
            if (state != LoginState::Bind)
                Answer("result", "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>juliet@capulet.example/Yol</jid></bind>");
            if (state == LoginState::Established)
                Answer("result");
            break;
        default:
            break;
        }
        // The state is confirmed before the sent stanzas and owner calls are dropped, so the
        // caller starts from a clean record.
        EXPECT_EQ(login.State(), state);
        sink.Take();
        owner.calls.clear();
    }

    // Takes the stanzas in the order they were written and concatenates them, giving an empty
    // string when nothing went out.
    std::string Sent() {
        std::string out;
        for (const std::string& stanza : sink.Take())
            out += WithoutIds(stanza);
        return out;
    }

    RecordingStanzaSink sink;
    LoginOwner owner;
    // Declared after sink and owner, so both exist when the login receives references to them, and
    // the login is destroyed before them.
    XmppLogin login{sink, owner};
};

// Each login element in each state: the few pairs below act, every other
// pair is dropped without a trace (no state change, nothing sent, nothing
// asked of the owner).
TEST(XmppLoginStates, EachElementActsOnlyInTheStateThatWaitsForIt) {
    // ElementCount bounds the loop below, and names is indexed by these values, so the two lists
    // must stay in the same order.
    enum Element {
        Header,
        HeaderWithoutVersion,
        FeaturesPlain,
        Compressed,
        CompressionRefused,
        Challenge,
        Success,
        Failure,
        ElementCount
    };
    const char* names[] = {"header",    "header without version", "features", "compressed", "compression refused",
                           "challenge", "success",                "failure"};
    auto offer = [](LoginRig& r, Element element) {
        switch (element) {
        case Header: r.login.OnStreamHeader(ServerHeader(true)); break;
        case HeaderWithoutVersion: r.login.OnStreamHeader(ServerHeader(false)); break;
        case FeaturesPlain: r.Plain(); break;
        case Compressed: r.login.OnCompressed(Parse("<compressed xmlns='http://jabber.org/protocol/compress'/>")); break;
        case CompressionRefused:
            r.login.OnCompressionFailure(Parse("<failure xmlns='http://jabber.org/protocol/compress'/>"));
            break;
        case Challenge: r.login.OnSaslChallenge(Parse("<challenge xmlns='" + kSasl + "'/>")); break;
        case Success: r.login.OnSaslSuccess(Parse("<success xmlns='" + kSasl + "'/>")); break;
        case Failure: r.login.OnSaslFailure(Parse("<failure xmlns='" + kSasl + "'><not-authorized/></failure>")); break;
        default: break;
        }
    };
    struct Acts {
        LoginState state;
        Element element;
        LoginState next;
        std::string sent;
        std::string calls;
    };
    // The only acting pairs. Failure in Features or Sasl makes the owner record end and then
    // refused, and its Stop returns the login to Idle.
    const std::vector<Acts> acting = {
        {LoginState::StreamStart, Header, LoginState::Features, "", ""},
        {LoginState::StreamStart, HeaderWithoutVersion, LoginState::LegacyAuth, kIqAuthGet, ""},
        {LoginState::Features, FeaturesPlain, LoginState::Sasl,
         "<auth xmlns='" + kSasl + "' mechanism='PLAIN'>anVsaWV0QGNhcHVsZXQuZXhhbXBsZQBqdWxpZXQAcjBtMzBteXIwbTMw</auth>",
         ""},
        {LoginState::Features, Failure, LoginState::Idle, "", "end,refused"},
        {LoginState::Compression, Compressed, LoginState::StreamStart, kHeader, "compression-on,reset"},
        // Refused, the login goes on uncompressed with what the features
        // offered besides (here only the older login).
        {LoginState::Compression, CompressionRefused, LoginState::LegacyAuth, kIqAuthGet, "compression-off"},
        {LoginState::Sasl, Challenge, LoginState::Sasl, "<response xmlns='" + kSasl + "'/>", ""},
        {LoginState::Sasl, Success, LoginState::StreamStart, kHeader, "reset"},
        {LoginState::Sasl, Failure, LoginState::Idle, "", "end,refused"},
    };
    // Each of the nine states meets all eight elements, and every pair gets a fresh rig so that no
    // pair affects another.
    for (LoginState state : {LoginState::Idle, LoginState::StreamStart, LoginState::Features, LoginState::Compression,
                             LoginState::Sasl, LoginState::LegacyAuth, LoginState::Bind, LoginState::Session,
                             LoginState::Established}) {
        for (int e = 0; e < ElementCount; ++e) {
            SCOPED_TRACE(std::string(names[e]) + " in state " + std::to_string(static_cast<int>(state)));
            LoginRig r;
            r.DriveTo(state);
            offer(r, static_cast<Element>(e));
            // The default for a pair absent from the table is the same state, nothing sent and no
            // owner calls.
            Acts expected{state, static_cast<Element>(e), state, "", ""};
            for (const Acts& row : acting)
                if (row.state == state && row.element == e)
                    expected = row;
            EXPECT_EQ(r.login.State(), expected.next);
            EXPECT_EQ(r.Sent(), expected.sent);
            EXPECT_EQ(r.owner.calls, expected.calls);
        }
    }
}

// The answers of the login's own requests, as they come: in time, twice, or
// after the login they belong to was stopped and a new one began.
TEST(XmppLoginStates, AnswersCountOnlyForTheRequestTheStateWaitsFor) {
    LoginRig r;
    const std::string bind =
        "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>juliet@capulet.example/Yol</jid></bind>";

    r.DriveTo(LoginState::Bind);
    // The bind callback is copied before it is answered so that it can be replayed once the
    // session request is waiting.
    IqAnswer bindAnswer = r.sink.answers.at(r.sink.LastWaiting()).answer;
    r.Answer("result", bind);
    EXPECT_EQ(r.login.State(), LoginState::Session);
    EXPECT_EQ(r.login.BoundJid().ToUtf8(), "juliet@capulet.example/Yol");
    EXPECT_EQ(r.Sent(), "<iq type='set' id='yol_N'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>");

    // The bind answer again, now that the session request waits.
    bindAnswer(Parse("<iq type='result'>" + bind + "</iq>"));
    EXPECT_EQ(r.login.State(), LoginState::Session);
    EXPECT_EQ(r.Sent(), "");

    IqAnswer sessionAnswer = r.sink.answers.at(r.sink.LastWaiting()).answer;
    // An error answer to the session request leaves the login in Session, and the same request's
    // later result still counts.
    r.Answer("error");
    EXPECT_EQ(r.login.State(), LoginState::Session) << "a refused session leaves the login waiting";
    sessionAnswer(Parse("<iq type='result'/>"));
    EXPECT_EQ(r.login.State(), LoginState::Established);
    EXPECT_EQ(r.owner.calls, "established");
    // A second result for the same request adds no second "established".
    sessionAnswer(Parse("<iq type='result'/>"));
    EXPECT_EQ(r.owner.calls, "established") << "the session is established once";

    // A new connection: the old connection's answers count for nothing.
    r.login.Stop();
    r.login.Begin();
    r.login.OnStreamHeader(ServerHeader(true));
    bindAnswer(Parse("<iq type='result'>" + bind + "</iq>"));
    sessionAnswer(Parse("<iq type='result'/>"));
    EXPECT_EQ(r.login.State(), LoginState::Features);
    EXPECT_EQ(r.owner.calls, "established");
}

TEST(XmppLoginStates, LegacyAnswersAfterTheLoginWasRefusedAreDropped) {
    LoginRig r;
    r.DriveTo(LoginState::LegacyAuth);
    // The callback of the legacy fields request, kept so that it can be replayed after the
    // refusal.
    IqAnswer fields = r.sink.answers.at(r.sink.LastWaiting()).answer;
    r.Answer("error");
    EXPECT_EQ(r.owner.calls, "end,refused");
    EXPECT_EQ(r.login.State(), LoginState::Idle);
    // A late result for the refused request sends nothing and adds no owner call.
    fields(Parse("<iq type='result'><query xmlns='jabber:iq:auth'><password/></query></iq>"));
    EXPECT_EQ(r.Sent(), "");
    EXPECT_EQ(r.owner.calls, "end,refused");
}

TEST(XmppLoginStates, CompressedStreamOffersCompressionAgainButIsNotAskedTwice) {
    LoginRig r;
    r.DriveTo(LoginState::Compression);
    // After the compressed answer the stream starts again; the header sent for it is dropped by
    // the Take below.
    r.login.OnCompressed(Parse("<compressed xmlns='http://jabber.org/protocol/compress'/>"));
    r.sink.Take();
    r.login.OnStreamHeader(ServerHeader(true));
    r.Features("<compression xmlns='http://jabber.org/features/compress'><method>zlib</method></compression>"
             "<mechanisms xmlns='" + kSasl + "'><mechanism>PLAIN</mechanism></mechanisms>");
    EXPECT_EQ(r.login.State(), LoginState::Sasl);
    // Position 0 means auth is the first stanza sent, so no second compression request went out
    // although compression was offered again.
    EXPECT_EQ(r.Sent().find("<auth "), 0u);
}

TEST(XmppLoginStates, LegacyOnlyOutlivesTheConnectionAndTheStreamIdFeedsTheDigest) {
    LoginRig r;
    r.DriveTo(LoginState::StreamStart);
    // A header with no version marks the login legacy only, which the check below confirms.
    r.login.OnStreamHeader(ServerHeader(false));
    EXPECT_TRUE(r.login.IsLegacyOnly());
    r.Answer("result", "<query xmlns='jabber:iq:auth'><digest/></query>");
    // The digest value depends on the stream id "s1" from ServerHeader and on the password set in
    // LoginRig.
    EXPECT_EQ(r.Sent(), kIqAuthGet +
                          "<iq type='set' id='yol_N'><query xmlns='jabber:iq:auth'><username>juliet</username>"
                          "<digest>b369febf3c8517ab393e7b4f42ef5a56214712c8</digest></query></iq>");
    r.login.Stop();
    r.login.Begin();
    // Drops what Begin sent, so the check below sees only the effect of the header.
    r.sink.Take();
    r.login.OnStreamHeader(ServerHeader(true));
    // Legacy only survives Stop and Begin, so even a versioned header leads straight to LegacyAuth
    // and sends the fields request again.
    EXPECT_EQ(r.login.State(), LoginState::LegacyAuth);
    EXPECT_EQ(r.Sent(), kIqAuthGet);
    r.Plain();
    // Features that arrive while the login is in LegacyAuth are ignored.
    EXPECT_EQ(r.Sent(), "") << "features would start a second login";
}

}  // namespace
