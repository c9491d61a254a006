// The MRIM login as a state machine, driven without an account: every
// login packet offered in every state, answers that come late or twice,
// the redirect and the session connection in each state, and the keep-alive
// period the server sets and changes.

#include "MrimLogin.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZemTest;

// Joins every call it hears into one comma-separated string in order; sessionOpens decides whether
// OpenSession succeeds.
class LoginOwner final : public MMrimLoginOwner {
public:
    const CYolString& LoginName() const override { return name; }
    const CYolString& LoginPassword() const override { return password; }
    int LoginStatus() const override { return status; }
    bool OpenSession(const CYolString& host, unsigned int port) override {
        Note("open " + host.ToUtf8() + ":" + std::to_string(port));
        return sessionOpens;
    }
    void StartKeepAlive(unsigned int seconds) override { Note("keepalive " + std::to_string(seconds)); }
    void LoginAccepted(int) override { Note("accepted"); }
    void LoginRefused(const CYolString& reason) override { Note("refused '" + reason.ToUtf8() + "'"); }
    void LoggedOut(bool otherComputer) override { Note(otherComputer ? "logout elsewhere" : "logout"); }
    void RedirectFailed(bool named) override { Note(named ? "redirect failed" : "redirect unnamed"); }

    void Note(const std::string& call) { calls += (calls.empty() ? "" : ",") + call; }
    // Returns what was heard and clears it, so each check sees only the calls made since the
    // previous one.
    std::string Take() { return std::exchange(calls, {}); }

    CYolString name = U("alice@mail.ru");
    CYolString password = U("pw");
    int status = 2;
    bool sessionOpens = true;
    std::string calls;
};

// Indexes by the enum's value, so the names must stay in the order of LoginState.
const char* StateName(LoginState state) {
    static const char* const names[] = {"Idle", "Redirect", "Connecting", "Greeting", "Credentials", "Established"};
    return names[static_cast<int>(state)];
}

class MrimLoginState : public ::testing::Test {
protected:
    // Walks a fresh login into `state` along the normal path.
    void Reach(LoginState state) {
        // Each step stops once the requested state is reached. The greeting answer carries a
        // period of 0, so no keep-alive starts on the way, and the acceptance has an empty body.
        if (state == LoginState::Idle)
            return;
        login.Begin();
        if (state == LoginState::Redirect)
            return;
        login.OnRedirect(true, U("127.0.0.1"), 2041);
        if (state == LoginState::Connecting)
            return;
        login.OnConnected();
        if (state == LoginState::Greeting)
            return;
        Offer(MrimPacketType::HelloAck, MrimBodyWriter().UL(0).Take());
        if (state == LoginState::Credentials)
            return;
        Offer(MrimPacketType::LoginAck, {});
    }
    void Offer(MrimPacketType type, const std::string& body) { OfferTo(login, type, body); }
    // A login packet read and handed to the login as the account's route
    // table does.
    static void OfferTo(MrimLogin& target, MrimPacketType type, const std::string& body) {
        // The acceptance has no body to read, so its handler is called directly; any other packet
        // type fails the test.
        switch (type) {
        case MrimPacketType::HelloAck: Hand(ReadHelloAck, target, &MrimLogin::OnHelloAck, body); break;
        case MrimPacketType::LoginAck: target.OnLoginAck(); break;
        case MrimPacketType::LoginReject: Hand(ReadLoginReject, target, &MrimLogin::OnLoginReject, body); break;
        case MrimPacketType::Logout: Hand(ReadLogout, target, &MrimLogin::OnLogout, body); break;
        case MrimPacketType::ConnectionParams:
            Hand(ReadConnectionParams, target, &MrimLogin::OnConnectionParams, body);
            break;
        default: ADD_FAILURE() << "not a login packet: " << Wire(type);
        }
    }
    // The types of the packets sent since the last look, as hex words.
    std::string Sent() {
        // Draining the sink means each call sees only the packets sent after the previous one.
        // 4097 is what the connection sends to greet, and 4152 is the login sent after the
        // greeting answer.
        std::string out;
        for (const std::string& packet : sink.Take())
            out += (out.empty() ? "" : ",") + std::to_string(ReadMrimHeader(
                                                  reinterpret_cast<const unsigned char*>(packet.data())).type);
        return out;
    }

    RecordingPacketSink sink;
    LoginOwner owner;
    // Declared after the sink and owner it is given, so both exist when it is built.
    MrimLogin login{sink, owner};
};

// All six states in enum order, for the tests that try an event in each of them.
constexpr LoginState kStates[] = {LoginState::Idle,      LoginState::Redirect,    LoginState::Connecting,
                                  LoginState::Greeting,  LoginState::Credentials, LoginState::Established};

TEST_F(MrimLoginState, EachLoginPacketActsOnlyInTheStateThatWaitsForIt) {
    const std::string period = MrimBodyWriter().UL(30).Take();
    const std::string reason = MrimBodyWriter().LPS("Invalid login").Take();
    const std::string elsewhere = MrimBodyWriter().UL(0x10).Take();
    // Each login packet is tried in every state. Only in the acting state may it call the owner,
    // send or change state; anywhere else it is dropped without a trace. LoginAck ignores the body
    // it is given, and ConnectionParams restarts the keep-alive while the login stays established.
    struct Case {
        MrimPacketType type;
        const std::string* body;
        LoginState acting;
        const char* calls;     // what the owner hears in the acting state
        const char* sent;      // packet types sent then (decimal)
        LoginState after;
    } cases[] = {
        {MrimPacketType::HelloAck, &period, LoginState::Greeting, "keepalive 30", "4152", LoginState::Credentials},
        {MrimPacketType::LoginAck, &period, LoginState::Credentials, "accepted", "", LoginState::Established},
        {MrimPacketType::LoginReject, &reason, LoginState::Credentials, "refused 'Invalid login'", "", LoginState::Idle},
        {MrimPacketType::Logout, &elsewhere, LoginState::Established, "logout elsewhere", "", LoginState::Idle},
        {MrimPacketType::ConnectionParams, &period, LoginState::Established, "keepalive 30", "",
         LoginState::Established},
    };
    for (const Case& c : cases) {
        for (LoginState state : kStates) {
            SCOPED_TRACE(std::to_string(Wire(c.type)) + " in " + StateName(state));
            // Stop returns the login to Idle before each walk, and draining the owner and the sink
            // leaves only the effects of the offered packet.
            login.Stop();
            Reach(state);
            owner.Take();
            Sent();
            Offer(c.type, *c.body);
            if (state == c.acting) {
                EXPECT_EQ(owner.Take(), c.calls);
                EXPECT_EQ(Sent(), c.sent);
                EXPECT_EQ(login.State(), c.after);
            } else {
                EXPECT_EQ(owner.Take(), "");
                EXPECT_EQ(Sent(), "");
                EXPECT_EQ(login.State(), state);
            }
        }
    }
}

TEST_F(MrimLoginState, LateAndRepeatedAnswersChangeNothing) {
    Reach(LoginState::Established);
    owner.Take();
    Sent();
    // A second greeting answer, a second acceptance, a late refusal.
    Offer(MrimPacketType::HelloAck, MrimBodyWriter().UL(5).Take());
    Offer(MrimPacketType::LoginAck, {});
    Offer(MrimPacketType::LoginReject, MrimBodyWriter().LPS("late").Take());
    EXPECT_EQ(owner.Take(), "");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(login.State(), LoginState::Established);
    // The period stays 0 from the greeting of the walk; the late greeting's 5 is not taken.
    EXPECT_EQ(login.PingPeriod(), 0u);
}

TEST_F(MrimLoginState, RedirectAndConnectionActOnlyInTheirStates) {
    // Redirect and connection are fired one after the other in each state. From Redirect the
    // address opens the session and the connection greets. In Connecting the redirect is ignored
    // but the connection still greets. In any other state both are dropped.
    for (LoginState state : kStates) {
        SCOPED_TRACE(StateName(state));
        login.Stop();
        Reach(state);
        owner.Take();
        Sent();
        login.OnRedirect(true, U("10.0.0.1"), 2042);
        login.OnConnected();
        if (state == LoginState::Redirect) {
            // Both in one go: the address opens the session, whose connection greets.
            EXPECT_EQ(owner.Take(), "open 10.0.0.1:2042");
            EXPECT_EQ(Sent(), "4097");
            EXPECT_EQ(login.State(), LoginState::Greeting);
        } else if (state == LoginState::Connecting) {
            EXPECT_EQ(owner.Take(), "");
            EXPECT_EQ(Sent(), "4097");
            EXPECT_EQ(login.State(), LoginState::Greeting);
        } else {
            EXPECT_EQ(owner.Take(), "");
            EXPECT_EQ(Sent(), "");
            EXPECT_EQ(login.State(), state);
        }
    }
}

TEST_F(MrimLoginState, AFailedRedirectEndsTheAttempt) {
    struct Case {
        bool valid;
        bool opens;
        const char* calls;
    } cases[] = {{false, true, "redirect unnamed"}, {true, false, "open h:1,redirect failed"}};
    // An invalid redirect ends without trying to open a session, while a valid one whose session
    // fails to open ends after the attempt. In both cases the login goes back to Idle.
    for (const Case& c : cases) {
        login.Stop();
        login.Begin();
        owner.sessionOpens = c.opens;
        login.OnRedirect(c.valid, U("h"), 1);
        EXPECT_EQ(owner.Take(), c.calls);
        EXPECT_EQ(login.State(), LoginState::Idle);
    }
}

TEST_F(MrimLoginState, KeepAlivePeriodComesFromTheGreetingAndItsChanges) {
    struct Case {
        std::string helloAck;
        std::string params;
        const char* calls;
        unsigned int period;
    } cases[] = {
        // No period: no keep-alive, the login still goes out.
        {"", "", "accepted", 0},
        {MrimBodyWriter().UL(0).Take(), MrimBodyWriter().UL(45).Take(), "accepted,keepalive 45", 45},
        {MrimBodyWriter().UL(30).Take(), MrimBodyWriter().UL(45).Take(), "keepalive 30,accepted,keepalive 45", 45},
        // A period of 0, or none, keeps the running keep-alive.
        {MrimBodyWriter().UL(30).Take(), MrimBodyWriter().UL(0).Take(), "keepalive 30,accepted", 30},
        {MrimBodyWriter().UL(30).Take(), "\x01\x02", "keepalive 30,accepted", 30},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh login with no period, while the sink and owner are shared. The
        // redirect's open call is drained from the owner, but the greeting stays in the sink and
        // shows in the final Sent().
        MrimLogin fresh{sink, owner};
        fresh.Begin();
        fresh.OnRedirect(true, U("h"), 1);
        fresh.OnConnected();
        owner.Take();
        OfferTo(fresh, MrimPacketType::HelloAck, c.helloAck);
        OfferTo(fresh, MrimPacketType::LoginAck, {});
        // A non-zero period in the connection parameters starts the keep-alive again with that
        // period, and PingPeriod follows it.
        OfferTo(fresh, MrimPacketType::ConnectionParams, c.params);
        EXPECT_EQ(owner.Take(), c.calls);
        EXPECT_EQ(fresh.PingPeriod(), c.period);
        // The login went out whatever the greeting held.
        EXPECT_EQ(Sent(), "4097,4152");
    }
}

TEST_F(MrimLoginState, LogoutTellsWhetherTheLoginIsInUseElsewhere) {
    const struct {
        std::string body;
        const char* calls;
    } cases[] = {{MrimBodyWriter().UL(0x10).Take(), "logout elsewhere"},
                 {MrimBodyWriter().UL(0).Take(), "logout"},
                 {"", "logout"}};
    // Only the value 0x10 reports the login in use elsewhere; 0 and an empty body both give a
    // plain logout.
    for (const auto& c : cases) {
        login.Stop();
        Reach(LoginState::Established);
        owner.Take();
        Offer(MrimPacketType::Logout, c.body);
        EXPECT_EQ(owner.Take(), c.calls);
    }
}

}  // namespace
