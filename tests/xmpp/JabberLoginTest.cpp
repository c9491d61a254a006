// The login of an account, row by row: stream header, feature choice,
// compression, SASL DIGEST-MD5 and PLAIN, the older jabber:iq:auth login in
// both forms, bind and session, and every failure the login knows.

#include "JabberSasl.h"
#include "XmppAccountHarness.h"
#include "XmppSessionSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace XmppTest;

namespace {

const std::string kSasl = "urn:ietf:params:xml:ns:xmpp-sasl";
const std::string kClientHeader =
    "<?xml version='1.0' encoding='UTF-8'?><stream:stream to='capulet.example' xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' xml:lang='en' version='1.0'>";
const std::string kStreamEnd = "</stream:stream>";
const std::string kNonce = "OA6MG9tEQGm2hh";

std::string Header(bool version = true, const std::string& id = "s1") {
    return "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'" +
           (id.empty() ? std::string() : " id='" + id + "'") + " from='capulet.example'" +
           (version ? " version='1.0'" : "") + ">";
}

std::string Features(const std::string& inner) { return "<stream:features>" + inner + "</stream:features>"; }

// Mechanism elements keep the order given here. The table in FeaturesChooseTheLogin shows that
// this order does not decide which mechanism the account picks.
std::string Mechanisms(std::initializer_list<const char*> names) {
    std::string out = "<mechanisms xmlns='" + kSasl + "'>";
    for (const char* name : names)
        out += std::string("<mechanism>") + name + "</mechanism>";
    return out + "</mechanisms>";
}

const std::string kIqAuthFeature = "<auth xmlns='http://jabber.org/features/iq-auth'/>";
const std::string kBindFeatures = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                                  "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>";

// Copies the encoded buffer into a std::string and frees it, so the tests deal only in strings.
std::string Base64(const std::string& bytes) {
    int length = static_cast<int>(bytes.size());
    char* encoded = CYolString::Base64Encode(bytes.data(), length);
    std::string out(encoded, static_cast<size_t>(length));
    std::free(encoded);
    return out;
}

// A decode that returns null yields an empty string. The caller's later field lookups then find
// nothing, and the test does not crash.
std::string Unbase64(const std::string& text) {
    int length = 0;
    char* decoded = CYolString::Base64Decode(text.c_str(), length);
    std::string out = decoded ? std::string(decoded, static_cast<size_t>(length)) : std::string();
    std::free(decoded);
    return out;
}

// Returns the text after the first `open` up to the next `close`. For example,
// Between("<a>xy</a>", "<a>", "</a>") has start 3 and close at 5, so it gives "xy". A missing
// `open` gives "". A missing `close` makes the count npos minus start, and substr then takes the
// rest of the text.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    start += open.size();
    return text.substr(start, text.find(close, start) - start);
}

// Inflates, in one pass, what the account sent after compression began, into a buffer of 65536
// bytes, which is ample for a stream header.
std::string Inflate(const std::string& deflated) {
    // Value-initialising leaves zalloc, zfree and opaque null, so inflateInit uses zlib's default
    // allocator.
    z_stream z{};
    inflateInit(&z);
    std::string out(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // The input is a flushed piece of a stream that never ends. A sync flush returns all that can
    // be decoded so far, and the output size is the buffer size minus what is left of avail_out.
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

class XmppLoginTest : public ::testing::Test {
protected:
    // A fresh account with the test's credentials (a table's rows each get
    // one).
    void SetUp() override {
        // The old harness is destroyed before the new one is built. Table rows call SetUp again,
        // and no two accounts are ever alive at once.
        h.reset();
        h = std::make_unique<XmppAccountHarness>();
        // The login name carries the domain. Its local part "juliet" becomes the username in SASL
        // and iq-auth, and Rspauth must use the same three values.
        h->SetValue("SrvLogName", "juliet@capulet.example");
        h->SetValue("SrvLogPass", "r0m30myr0m30");
        h->SetValue("Account resource", "Yol");
    }

    // Starts the account and connects; the header it sent is taken.
    std::string Start() {
        // The order matters: the account is initialised, told to go online, then told the socket
        // is connected. Draining Events here leaves later checks only the events of the login
        // itself.
        h->Init();
        h->SetStatus(Protocols::Online);
        h->Connected();
        h->Events();
        return h->TakeSent();
    }

    // The id number of the last iq sent in `sent`.
    static std::string LastId(const std::string& sent) {
        // Skipping the four characters of "id='" leaves the value itself, so "...id='yol_7'>"
        // gives "yol_7". With no such id it returns "none", which no request carries, so an answer
        // built from it matches nothing.
        size_t at = sent.rfind("id='yol_");
        return at == std::string::npos ? "none" : sent.substr(at + 4, sent.find('\'', at + 4) - at - 4);
    }

    // Answers the last request in `sent` with `type` and the inner text.
    void Answer(const std::string& sent, const std::string& type, const std::string& inner = "") {
        h->Receive("<iq type='" + type + "' id='" + LastId(sent) + "'>" + inner + "</iq>");
    }

    // Logs in with PLAIN and no session; what went out and the events of
    // going online are dropped.
    void LogIn() {
        Start();
        h->Receive(Header() + Features(Mechanisms({"PLAIN"})));
        h->Receive("<success xmlns='" + kSasl + "'/>");
        h->Receive(Header(true, "s2") + Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"));
        // The bind result here carries no jid. The account goes online on the result alone,
        // because no session was offered.
        Answer(h->TakeSent(), "result", "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>");
        h->TakeSent();
        h->Events();
    }

    // Runs DIGEST-MD5 up to the first response; answers the response text.
    std::string FirstDigestRound(const std::string& challenge) {
        // Both mechanisms are offered, so the account must choose DIGEST-MD5, and its empty auth
        // element is checked before the challenge is sent.
        h->Receive(Header() + Features(Mechanisms({"PLAIN", "DIGEST-MD5"})));
        EXPECT_EQ("<auth xmlns='" + kSasl + "' mechanism='DIGEST-MD5'/>", h->TakeSent());
        h->Receive("<challenge xmlns='" + kSasl + "'>" + Base64(challenge) + "</challenge>");
        std::string sent = h->TakeSent();
        // The response is pulled out of the element and decoded, so callers can parse its fields
        // directly.
        return Unbase64(Between(sent, "<response xmlns='" + kSasl + "'>", "</response>"));
    }

    // The server's proof for the response the account sent.
    static std::string Rspauth(const std::string& response, const std::string& realm) {
        // Rebuilds the server's proof from the account's own response. Only the cnonce is taken
        // from it; the credentials, realm and nonce are the ones the test gave. A proof that
        // matches shows that the account computed the digest from the same inputs.
        DigestChallenge fields;
        fields.Parse(response);
        SaslCredentials credentials;
        credentials.login = U("juliet");
        credentials.domain = U("capulet.example");
        credentials.password = U("r0m30myr0m30");
        return SaslDigestMd5::ComputeDigest(credentials, realm, kNonce, fields.Get("cnonce"), false);
    }

    // Expects a login failed for good: end tag, offline, the text the user
    // is shown, no reconnection.
    void ExpectRefused(const std::string& sent, const std::string& text = "Invalid account name or password") {
        // The whole output must be the end tag alone, with nothing else sent before it.
        EXPECT_EQ(kStreamEnd, sent);
        EXPECT_EQ(Protocols::Offline, h->GetStatus());
        // Exactly one text may be shown; a second message for the same failure would fail the
        // assertion.
        auto texts = h->Events(Protocols::AccountEvent::ShowText);
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(text, texts[0].text.ToUtf8());
        EXPECT_FALSE(h->ReconnectPending());
    }

    // Expects the account online with the roster and disco requests out.
    void ExpectOnline(const std::string& sent) {
        EXPECT_EQ(Protocols::Online, h->GetStatus());
        // Ids are normalised by WithoutIds, as the expected 'yol_N' shows, so these checks hold
        // whatever the id counter has reached.
        EXPECT_NE(std::string::npos, WithoutIds(sent).find("<iq type='get' id='yol_N'><query xmlns='jabber:iq:roster'/></iq>"))
            << sent;
        EXPECT_NE(std::string::npos, WithoutIds(sent).find("<iq type='get' to='capulet.example' id='yol_N'><query "
                                                           "xmlns='http://jabber.org/protocol/disco#info'/></iq>"))
            << sent;
        // Scans all pending events, draining them. Going online and starting a timer may come in
        // any order among the others.
        bool online = false, timer = false;
        for (const AccountEventRecord& e : h->Events()) {
            online = online || (e.event == Protocols::AccountEvent::StatusChanged && e.status.status == Protocols::Online);
            timer = timer || e.event == Protocols::AccountEvent::SetTimer;
        }
        EXPECT_TRUE(online);
        EXPECT_TRUE(timer) << "the keep-alive timer starts with the session";
    }

    std::unique_ptr<XmppAccountHarness> h;
};

TEST_F(XmppLoginTest, OpensTheStreamWithTheHeader) {
    // The header is the only output before the server answers, and the account stays Connecting
    // until the login ends.
    EXPECT_EQ(kClientHeader, Start());
    EXPECT_EQ(Protocols::Connecting, h->GetStatus());
}

TEST_F(XmppLoginTest, FeaturesChooseTheLogin) {
    const std::string plainAuth =
        "<auth xmlns='" + kSasl + "' mechanism='PLAIN'>anVsaWV0QGNhcHVsZXQuZXhhbXBsZQBqdWxpZXQAcjBtMzBteXIwbTMw</auth>";
    const std::string iqAuthGet =
        "<iq type='get' id='yol_N'><query xmlns='jabber:iq:auth'><username>juliet</username></query></iq>";
    // Each row gives the features a server offers and the first element the account must answer
    // with. The first row lists PLAIN first, yet DIGEST-MD5 is expected.
    struct Case {
        const char* name;
        std::string features;
        std::string sent;
    } cases[] = {
        {"DIGEST-MD5 before PLAIN", Mechanisms({"PLAIN", "DIGEST-MD5"}), "<auth xmlns='" + kSasl + "' mechanism='DIGEST-MD5'/>"},
        {"PLAIN alone", Mechanisms({"PLAIN"}), plainAuth},
        {"starttls does not stop the login", "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>" + Mechanisms({"PLAIN"}),
         plainAuth},
        {"compression listed but switched off", "<compression xmlns='http://jabber.org/features/compress'>"
                                                "<method>zlib</method></compression>" + Mechanisms({"PLAIN"}),
         plainAuth},
        {"unknown mechanisms, iq-auth offered", Mechanisms({"SCRAM-SHA-1"}) + kIqAuthFeature, iqAuthGet},
        {"no mechanisms at all", kIqAuthFeature + "<register xmlns='http://jabber.org/features/iq-register'/>", iqAuthGet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a new harness, since the fixture's own SetUp ran only once, before
        // the test body.
        SetUp();
        Start();
        h->Receive(Header() + Features(c.features));
        EXPECT_EQ(c.sent, WithoutIds(h->TakeSent()));
        // Choosing a login only begins it; no row may leave Connecting at this point.
        EXPECT_EQ(Protocols::Connecting, h->GetStatus());
    }
}

TEST_F(XmppLoginTest, DigestMd5WithSessionGoesOnline) {
    Start();
    // Offers realm, qop and md5-sess. The response is then checked for username, digest-uri and a
    // cnonce of 32 characters.
    std::string response = FirstDigestRound("realm=\"capulet.example\",nonce=\"" + kNonce +
                                            "\",qop=\"auth\",charset=utf-8,algorithm=md5-sess");
    DigestChallenge fields;
    fields.Parse(response);
    EXPECT_EQ("juliet", fields.Get("username"));
    EXPECT_EQ("xmpp/capulet.example", fields.Get("digest-uri"));
    EXPECT_EQ(32u, fields.Get("cnonce").size());

    // The second challenge carries only the server's proof. Once the proof checks out, the account
    // answers with an empty response element.
    h->Receive("<challenge xmlns='" + kSasl + "'>" + Base64("rspauth=" + Rspauth(response, "capulet.example")) +
              "</challenge>");
    EXPECT_EQ("<response xmlns='" + kSasl + "'/>", h->TakeSent());
    h->Receive("<success xmlns='" + kSasl + "'/>");
    // A SASL success restarts the stream, so the very same client header goes out again.
    EXPECT_EQ(kClientHeader, h->TakeSent()) << "the stream restarts after the success";

    h->Receive(Header(true, "s2") + Features(kBindFeatures));
    std::string sent = h->TakeSent();
    EXPECT_EQ("<iq type='set' id='yol_N'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>Yol</resource>"
              "</bind></iq>",
              WithoutIds(sent));
    // The bound jid ends in the resource from the settings. The session request must follow the
    // bind result before the account can go online.
    Answer(sent, "result", "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>juliet@capulet.example/Yol</jid></bind>");
    sent = h->TakeSent();
    EXPECT_EQ("<iq type='set' id='yol_N'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>", WithoutIds(sent));
    // Binding alone is not enough while a session was offered; the account waits for the session
    // result.
    EXPECT_EQ(Protocols::Connecting, h->GetStatus());
    // The JID the server bound speaks for the account from now on, and no
    // other resource of it does.
    h->Receive("<iq type='result' from='juliet@capulet.example/Other' id='" + LastId(sent) + "'/>");
    EXPECT_EQ(Protocols::Connecting, h->GetStatus());
    h->Receive("<iq type='result' from='juliet@capulet.example/Yol' id='" + LastId(sent) + "'/>");
    ExpectOnline(h->TakeSent());
}

TEST_F(XmppLoginTest, DigestMd5WithoutRealmComputesWithAnEmptyRealm) {
    Start();
    std::string response = FirstDigestRound("nonce=\"" + kNonce + "\",qop=\"auth\"");
    // A challenge without a realm still produces the realm field, empty. The proof computed with
    // "" is accepted, as the empty response shows.
    EXPECT_NE(std::string::npos, response.find("realm=\"\""));
    h->Receive("<challenge xmlns='" + kSasl + "'>" + Base64("rspauth=" + Rspauth(response, "")) + "</challenge>");
    EXPECT_EQ("<response xmlns='" + kSasl + "'/>", h->TakeSent());
}

TEST_F(XmppLoginTest, ServerWithoutTheRightProofIsRefused) {
    struct Case {
        const char* name;
        // Covers both ways the server can fail to prove itself: with a proof that does not match,
        // or with a success that never carried a proof.
        bool wrongChallenge;  // else: success without any proof
    } cases[] = {{"wrong rspauth", true}, {"success before any rspauth", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start();
        FirstDigestRound("realm=\"capulet.example\",nonce=\"" + kNonce + "\"");
        if (c.wrongChallenge)
            h->Receive("<challenge xmlns='" + kSasl + "'>" + Base64("rspauth=0b73c82ab94b35db2d355617aca86673") +
                      "</challenge>");
        else
            h->Receive("<success xmlns='" + kSasl + "'/>");
        ExpectRefused(h->TakeSent());
    }
}

TEST_F(XmppLoginTest, RspauthMayArriveWithTheSuccess) {
    Start();
    std::string response = FirstDigestRound("realm=\"capulet.example\",nonce=\"" + kNonce + "\"");
    // The proof can ride on the success instead of a second challenge. Once it checks out, the
    // stream restarts as usual.
    h->Receive("<success xmlns='" + kSasl + "'>" + Base64("rspauth=" + Rspauth(response, "capulet.example")) +
              "</success>");
    EXPECT_EQ(kClientHeader, h->TakeSent());
}

TEST_F(XmppLoginTest, PlainWithoutSessionGoesOnlineAtTheBindResult) {
    Start();
    h->Receive(Header() + Features(Mechanisms({"PLAIN"})));
    h->TakeSent();
    h->Receive("<success xmlns='" + kSasl + "'/>");
    EXPECT_EQ(kClientHeader, h->TakeSent());
    // Only bind is offered here, so the bind result alone takes the account online.
    h->Receive(Header(true, "s2") + Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"));
    Answer(h->TakeSent(), "result", "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>juliet@capulet.example/Yol</jid></bind>");
    ExpectOnline(h->TakeSent());
}

// A server that sends its new stream right behind the success (or the
// compressed answer), in the same read: the rest of the read belongs to the
// new stream.
TEST_F(XmppLoginTest, NewStreamArrivingWithTheElementThatEndsTheOldOneIsRead) {
    Start();
    h->Receive(Header() + Features(Mechanisms({"PLAIN"})));
    h->TakeSent();
    // One read holds the success, the new header and the new features. Nothing may be lost at the
    // point where the old stream ends.
    h->Receive("<success xmlns='" + kSasl + "'/>" + Header(true, "s2") +
               Features("<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"));
    std::string sent = h->TakeSent();
    // Both the restarted header and the bind request go out in answer to that single read.
    EXPECT_EQ(kClientHeader + "<iq type='set' id='yol_N'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                              "<resource>Yol</resource></bind></iq>",
              WithoutIds(sent));
}

TEST_F(XmppLoginTest, HeaderWithoutVersionStartsIqAuthAtOnceWithTheDigest) {
    Start();
    // With no version in the header, the account sends the iq-auth field request at once, without
    // waiting for any features.
    h->Receive(Header(false));
    std::string sent = h->TakeSent();
    EXPECT_EQ("<iq type='get' id='yol_N'><query xmlns='jabber:iq:auth'><username>juliet</username></query></iq>",
              WithoutIds(sent));
    // The server lists both digest and password. With a stream id available, the account sends the
    // digest and keeps the password off the wire.
    Answer(sent, "result", "<query xmlns='jabber:iq:auth'><username/><digest/><password/><resource/></query>");
    sent = h->TakeSent();
    // SHA-1 of the stream id "s1" and the password.
    EXPECT_EQ("<iq type='set' id='yol_N'><query xmlns='jabber:iq:auth'><username>juliet</username>"
              "<digest>b369febf3c8517ab393e7b4f42ef5a56214712c8</digest><resource>Yol</resource></query></iq>",
              WithoutIds(sent));
    Answer(sent, "result");
    ExpectOnline(h->TakeSent());

    // The account stays with iq-auth: the next connection's header, even
    // one with a version, starts it again.
    h->SetStatus(Protocols::Offline);
    // Reconnecting the same account: a new header with a version must still lead to iq-auth, not
    // SASL.
    h->SetStatus(Protocols::Online);
    h->Connected();
    h->TakeSent();
    h->Receive(Header(true, "s3"));
    EXPECT_NE(std::string::npos, h->TakeSent().find("<query xmlns='jabber:iq:auth'><username>juliet</username>"));
}

TEST_F(XmppLoginTest, IqAuthSendsThePasswordWhenNoDigestCanBeMade) {
    struct Case {
        const char* name;
        std::string header;
        std::string fields;
        std::string login;
    } cases[] = {
        {"password only", Header(), "<username/><password/><resource/>",
         "<username>juliet</username><password>r0m30myr0m30</password><resource>Yol</resource>"},
        {"digest offered but no stream id", Header(true, ""), "<username/><digest/><password/>",
         "<username>juliet</username><password>r0m30myr0m30</password>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start();
        h->Receive(c.header + Features(kIqAuthFeature));
        Answer(h->TakeSent(), "result", "<query xmlns='jabber:iq:auth'>" + c.fields + "</query>");
        std::string sent = h->TakeSent();
        EXPECT_EQ("<iq type='set' id='yol_N'><query xmlns='jabber:iq:auth'>" + c.login + "</query></iq>",
                  WithoutIds(sent));
        Answer(sent, "result");
        ExpectOnline(h->TakeSent());
    }
}

// The failure table: what is sent, whether the account goes offline and
// what the user is told.
TEST_F(XmppLoginTest, FailuresEndTheLoginAsTheTableSays) {
    // Refused shows the standard credentials text, and NoMethod shows the text about sign-in
    // methods. EndOnly sends the end tag but neither shows a text nor leaves Connecting.
    enum Outcome { Refused, NoMethod, EndOnly };
    struct Case {
        const char* name;
        std::vector<std::string> script;  // server input; "answer:<type>:<inner>" answers the last iq
        Outcome outcome;
    } cases[] = {
        {"SASL failure", {Header() + Features(Mechanisms({"PLAIN"})), "<failure xmlns='" + kSasl + "'><not-authorized/></failure>"},
         Refused},
        {"iq-auth fields answered with an error", {Header() + Features(kIqAuthFeature), "answer:error:"}, Refused},
        {"iq-auth login answered with an error",
         {Header() + Features(kIqAuthFeature), "answer:result:<query xmlns='jabber:iq:auth'><password/></query>",
          "answer:error:<error code='401' type='auth'/>"},
         Refused},
        {"iq-auth fields list neither digest nor password",
         {Header() + Features(kIqAuthFeature), "answer:result:<query xmlns='jabber:iq:auth'><username/><sequence/></query>"},
         NoMethod},
        {"no usable mechanism", {Header() + Features(Mechanisms({"SCRAM-SHA-1", "X-OAUTH2"}))}, NoMethod},
        {"bind refused",
         {Header() + Features(Mechanisms({"PLAIN"})), "<success xmlns='" + kSasl + "'/>",
          Header(true, "s2") + Features(kBindFeatures),
          "answer:error:<error type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"},
         EndOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start();
        std::string sent;
        for (const std::string& step : c.script) {
            // Matches only at position 0, so this is a prefix test on the step.
            if (step.rfind("answer:", 0) == 0) {
                // Splits at the first colon after "answer:", so colons inside the inner text stay
                // in it. For "answer:result:<query xmlns='jabber:iq:auth'>…" the colon is at 13,
                // giving the type "result" and the rest as the inner text.
                size_t colon = step.find(':', 7);
                Answer(sent, step.substr(7, colon - 7), step.substr(colon + 1));
            } else {
                h->Receive(step);
            }
            // `sent` is replaced each step. An answer therefore always targets the last iq of the
            // step before it, and the final check sees only what the last step sent.
            sent = h->TakeSent();
        }
        if (c.outcome == Refused) {
            ExpectRefused(sent);
        } else if (c.outcome == NoMethod) {
            ExpectRefused(sent, "The server offers no sign-in method this program supports");
        } else {
            // A refused bind ends the stream, but the account waits for the server to close the
            // connection.
            EXPECT_EQ(kStreamEnd, sent);
            EXPECT_EQ(Protocols::Connecting, h->GetStatus()) << "the server closes the socket later";
            EXPECT_TRUE(h->Events(Protocols::AccountEvent::ShowText).empty());
        }
    }
}

// Login elements a server sends out of turn, once the session is open: a
// second features list, a success and an authentication failure answer
// nothing the account asked, and leave it online.
TEST_F(XmppLoginTest, LoginElementsAfterTheLoginChangeNothing) {
    // Each element is tried on a freshly logged-in account. The account must send nothing, stay
    // online and show no text.
    const std::string late[] = {
        Features(Mechanisms({"PLAIN"})),
        "<success xmlns='" + kSasl + "'/>",
        "<challenge xmlns='" + kSasl + "'/>",
        "<failure xmlns='" + kSasl + "'><not-authorized/></failure>",
    };
    for (const std::string& element : late) {
        SCOPED_TRACE(element);
        SetUp();
        LogIn();
        h->Receive(element);
        EXPECT_EQ("", h->TakeSent());
        EXPECT_EQ(Protocols::Online, h->GetStatus());
        EXPECT_TRUE(h->Events(Protocols::AccountEvent::ShowText).empty());
    }
}

// Top-level elements go by namespace and local name: a server may bind the
// streams namespace to any prefix, or declare it on the element itself, and
// a name written as ours but bound elsewhere is not ours.
TEST_F(XmppLoginTest, TopLevelElementsGoByNamespaceNeverByPrefix) {
    const std::string plain = Mechanisms({"PLAIN"});
    const std::string auth = "<auth xmlns='" + kSasl + "' mechanism='PLAIN'>";
    // Binds the streams namespace to the prefix `s`, so `s:features` and `s:error` below must
    // still be recognised.
    const std::string prefixedHeader = "<?xml version='1.0'?><s:stream xmlns='jabber:client' "
                                       "xmlns:s='http://etherx.jabber.org/streams' id='s1' version='1.0'>";
    struct Case {
        const char* name;
        std::string stream;
        bool signsIn;
    } cases[] = {
        {"another prefix", prefixedHeader + "<s:features>" + plain + "</s:features>", true},
        {"declared on the element",
         Header() + "<features xmlns='http://etherx.jabber.org/streams'>" + plain + "</features>", true},
        {"the element rebinds the prefix", Header() + "<stream:features xmlns:stream='urn:other'>" + plain +
                                               "</stream:features>",
         false},
        {"a header of another namespace", "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                          "xmlns:stream='urn:other' id='s1' version='1.0'>" +
                                              Features(plain),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start();
        h->Receive(c.stream);
        // Signing in means the first thing sent is the PLAIN auth element. The rows with another
        // namespace must not produce it at all.
        EXPECT_EQ(c.signsIn, h->TakeSent().rfind(auth, 0) == 0);
    }

    // The rest of the login and the session's stanzas follow the same rule.
    SetUp();
    // Runs a whole login over the prefixed stream, including a prefixed success and a prefixed
    // client iq.
    Start();
    h->Receive(prefixedHeader + "<s:features>" + plain + "</s:features>");
    h->TakeSent();
    // A "success" of another namespace is not the SASL one.
    h->Receive("<success xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    EXPECT_EQ("", h->TakeSent());
    // The SASL namespace bound to a prefix of its own counts as the real success.
    h->Receive("<sasl:success xmlns:sasl='" + kSasl + "'/>");
    EXPECT_EQ(kClientHeader, h->TakeSent());
    h->Receive(prefixedHeader + "<s:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></s:features>");
    const std::string bind = h->TakeSent();
    // The iq's namespace comes from its own `c` prefix. Its id matches the bind request, so the
    // account goes online.
    h->Receive("<c:iq xmlns:c='jabber:client' type='result' id='" + LastId(bind) +
               "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></c:iq>");
    EXPECT_EQ(Protocols::Online, h->GetStatus());
    // Drains the events of going online, so that only the stream error's text is counted below.
    h->Events();
    h->Receive("<s:error><system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></s:error>");
    auto texts = h->Events(Protocols::AccountEvent::ShowText);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("The server is shutting down", texts[0].text.ToUtf8());
}

// A server that will not compress says so; the login goes on uncompressed
// with the features it offered besides.
TEST_F(XmppLoginTest, ARefusedCompressionGoesOnUncompressed) {
    // Compression is off by default, as the table in FeaturesChooseTheLogin shows, so it has to be
    // switched on here.
    h->SetByte("Compression", 1);
    Start();
    h->Receive(Header() + Features("<compression xmlns='http://jabber.org/features/compress'><method>zlib</method>"
                                   "</compression>" +
                                   Mechanisms({"PLAIN"})));
    // ASSERT stops the test here, since the later steps assume the compress request went out.
    ASSERT_EQ("<compress xmlns='http://jabber.org/protocol/compress'><method>zlib</method></compress>",
              h->TakeSent());
    h->Receive("<failure xmlns='http://jabber.org/protocol/compress'><setup-failed/></failure>");
    // Plain bytes: the stream stays uncompressed.
    EXPECT_EQ(0u, h->TakeSent().find("<auth xmlns='" + kSasl + "' mechanism='PLAIN'>"));
    h->Receive("<success xmlns='" + kSasl + "'/>");
    EXPECT_EQ(kClientHeader, h->TakeSent()) << "the restarted stream's header goes out as it is";
    EXPECT_TRUE(h->Events(Protocols::AccountEvent::ShowText).empty());
}

TEST_F(XmppLoginTest, StreamErrorsAfterTheLogin) {
    struct Case {
        const char* name;
        std::string error;
        std::string shown;
        bool offline;
    } cases[] = {
        {"conflict: offline, no reconnection",
         "<conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/><text>Replaced</text>",
         "The account signed in elsewhere with the same resource: Replaced", true},
        {"other: left to the server's close", "<system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                                              "<text>bye</text>",
         "The server is shutting down: bye", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LogIn();
        // The error arrives after login, so neither case may reconnect. Only the conflict case
        // takes the account offline.
        h->Receive("<stream:error>" + c.error + "</stream:error>");
        std::string sent = h->TakeSent();
        auto texts = h->Events(Protocols::AccountEvent::ShowText);
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(c.shown, texts[0].text.ToUtf8());
        EXPECT_EQ(c.offline ? Protocols::Offline : Protocols::Online, h->GetStatus());
        // The account that stays online answers with the end tag, while the conflict case has
        // already gone offline.
        if (!c.offline) {
            EXPECT_EQ(kStreamEnd, sent);
        }
        EXPECT_FALSE(h->ReconnectPending());
    }
}

TEST_F(XmppLoginTest, CompressionIsNegotiatedOnlyWhenOnAndZlibIsListed) {
    const std::string compress =
        "<compress xmlns='http://jabber.org/protocol/compress'><method>zlib</method></compress>";
    struct Case {
        const char* name;
        std::string methods;
        bool compressed;
    } cases[] = {
        {"zlib among others", "<method>lzw</method><method>zlib</method>", true},
        {"no zlib", "<method>lzw</method>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Turned on for every row, so whether the account compresses depends only on whether zlib
        // is listed.
        h->SetByte("Compression", 1);
        Start();
        h->Receive(Header() + Features("<compression xmlns='http://jabber.org/features/compress'>" + c.methods +
                                      "</compression>" + Mechanisms({"PLAIN"})));
        std::string sent = h->TakeSent();
        // Without zlib the account goes straight on to PLAIN, and the row ends there.
        if (!c.compressed) {
            EXPECT_EQ(0u, sent.find("<auth xmlns='" + kSasl + "' mechanism='PLAIN'>"));
            continue;
        }
        EXPECT_EQ(compress, sent);
        // Once compression is confirmed, the stream restarts and everything after it is deflated,
        // so the output is inflated before comparing.
        h->Receive("<compressed xmlns='http://jabber.org/protocol/compress'/>");
        EXPECT_EQ(kClientHeader, Inflate(h->TakeSent())) << "the restarted stream's header goes out deflated";
    }
}

}  // namespace
