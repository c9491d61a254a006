#pragma once
// One MRIM account over a recording sockets service (AccountOverSockets),
// with a protocols-manager double that keeps the account's keys and what the
// account told it. The way to a session goes through the redirect, as on the
// network.

#include "AccountOverSockets.h"
#include "CZemAccount.h"
#include "NullProtocolsManager.h"
#include "SessionTrail.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ZemTest {

// Keeps the account's keys in memory (none at first: the account then runs
// on its defaults) and takes its events: a count of each, the timers asked
// for, the texts shown, and in order the statuses reported ("offline",
// "connecting", else the number) and the lists emptied ("cleared").
class KeyManager final : public YolTest::NullProtocolsManager, public Services::CEventsClient {
public:
    int OnEvent(const YOL_GUID&, int event, Services::CEventArg*, Services::CEventArg* extra) override {
        namespace E = Protocols::AccountEvent;
        std::lock_guard guard(lock);
        ++events[event];
        if (event == E::SetTimer && extra != nullptr)
            timers.push_back(Data<Protocols::TimerRequest>(extra));
        if (event == E::ShowText && extra != nullptr)
            texts.push_back(Data<CYolString>(extra).ToUtf8());
        if (event == E::ClearContacts)
            trail.push_back("cleared");
        if (event == E::StatusChanged && extra != nullptr)
            trail.push_back(YolTest::StatusWord(Data<Protocols::StatusInfo>(extra).status));
        return 1;
    }
    bool GetAccountString(unsigned int, const CYolString& key, CYolString& out, bool) override {
        std::lock_guard guard(lock);
        auto it = strings.find(key.ToUtf8());
        if (it == strings.end())
            return false;
        out = U(it->second);
        return true;
    }
    bool SetAccountString(unsigned int, const CYolString& key, const CYolString& value, bool) override {
        std::lock_guard guard(lock);
        strings[key.ToUtf8()] = value.ToUtf8();
        return true;
    }
    bool GetAccountByte(unsigned int, const CYolString& key, unsigned char& out) override {
        return Get(bytes, key, out);
    }
    bool SetAccountByte(unsigned int, const CYolString& key, const unsigned char& value) override {
        return Set(bytes, key, value);
    }
    bool GetAccountDword(unsigned int, const CYolString& key, unsigned int& out) override {
        return Get(dwords, key, out);
    }
    bool SetAccountDword(unsigned int, const CYolString& key, const unsigned int& value) override {
        return Set(dwords, key, value);
    }
    int Events(int event) {
        std::lock_guard guard(lock);
        return events[event];
    }
    std::vector<std::string> TakeTrail() {
        std::lock_guard guard(lock);
        std::vector<std::string> out;
        out.swap(trail);
        return out;
    }

    std::mutex lock;
    std::map<std::string, std::string> strings;
    std::map<std::string, unsigned char> bytes;
    std::map<std::string, unsigned int> dwords;
    std::map<int, int> events;
    std::vector<Protocols::TimerRequest> timers;
    std::vector<std::string> texts;
    std::vector<std::string> trail;

private:
    template <typename T>
    static const T& Data(Services::CEventArg* arg) {
        return static_cast<Services::CEventArg_Data<T>*>(arg)->data;
    }
    template <typename T>
    bool Get(const std::map<std::string, T>& kept, const CYolString& key, T& out) {
        std::lock_guard guard(lock);
        auto it = kept.find(key.ToUtf8());
        if (it == kept.end())
            return false;
        out = it->second;
        return true;
    }
    template <typename T>
    bool Set(std::map<std::string, T>& kept, const CYolString& key, T value) {
        std::lock_guard guard(lock);
        kept[key.ToUtf8()] = value;
        return true;
    }
};

class ZemAccountFixture : public YolTest::AccountOverSockets<CZemAccount, KeyManager> {
protected:
    static constexpr unsigned int kAccountId = 0x30000003;

    ZemAccountFixture() : AccountOverSockets(kAccountId) {}

    // Goes online through the redirect to the session server's socket, whose
    // connect succeeded; null when the account did not get that far.
    Sockets::CYolSocket* ConnectSession(Protocols::Status wanted = Protocols::Online) {
        SetStatus(wanted);
        return Redirected(Connects() - 1);
    }
    // The redirect's side of the connect numbered `redirect`: the session
    // server's socket, connected; null when the account did not get there.
    Sockets::CYolSocket* Redirected(size_t redirect) {
        if (Connects() != redirect + 1)
            return nullptr;
        SocketEvent(Socket(redirect), Sockets::SocketEvent::ConnectResult, 0);
        Receive(Socket(redirect), "127.0.0.1:2041\n");
        Settle();
        if (Connects() != redirect + 2)
            return nullptr;
        SocketEvent(Socket(redirect + 1), Sockets::SocketEvent::ConnectResult, 0);
        return Socket(redirect + 1);
    }
    // The session server greets the account and answers its login with
    // `answer` (and its body).
    void SignIn(Sockets::CYolSocket* session, MrimPacketType answer = MrimPacketType::LoginAck,
                const std::string& body = {}) {
        Receive(session, Packet(MrimPacketType::HelloAck, 0, MrimBodyWriter().UL(30).Take()));
        Receive(session, Packet(answer, 0, body));
    }
};

}  // namespace ZemTest
