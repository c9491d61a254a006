// A process that returns from main while an XMPP account's queue thread is
// still working through a backlog of contacts' presences: the exit then
// destroys the process's statics under the running thread. It must end with
// status 0 and say nothing; the account's test starts it and checks that.
//
// The account is never destroyed, as an account kept in a static of a bench
// or a tool outlives the plug-in's and the common library's statics.

#include "XmppAccountHarness.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Presences that go through the status table, the contact lookup (case
// folding) and the clock.
std::string Presences(int index) {
    const std::string from = "bob@Example.org/r" + std::to_string(index % 7);
    if (index % 3 == 2)
        return "<presence from='" + from + "' type='unavailable'><status>gone " + std::to_string(index) +
               "</status></presence>";
    static const char* const kShows[] = {"away", "dnd", "xa", "chat"};
    return "<presence from='" + from + "'><show>" + kShows[index % 4] + "</show><status>here " +
           std::to_string(index) + "</status><priority>" + std::to_string(index % 5) + "</priority></presence>";
}

}  // namespace

int main() {
    static XmppTest::XmppAccountHarness* const account = new XmppTest::XmppAccountHarness;
    account->SetValue("SrvLogName", "alice@example.org");
    account->SetValue("SrvLogPass", "secret");
    account->Init();
    if (account->GoOnline() != Protocols::Online)
        return 2;
    account->Receive("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
                     "<item jid='bob@example.org' name='Bob' subscription='both'/></query></iq>");
    account->Drain();
    // Queued, not waited for: the account is still busy with them when main
    // returns.
    constexpr int kBacklog = 20000;
    for (int i = 0; i < kBacklog; ++i) {
        const std::string bytes = Presences(i);
        account->sockets.Queue(bytes);
        account->services.SendEvent(
            account->account->GetClientId(), SocketsManagerGuid, Sockets::SocketEvent::DataAvailable,
            new Services::CEventArg_Data<Sockets::CYolSocket*>(account->Socket()),
            new Services::CEventArg_Data<int>(static_cast<int>(bytes.size())), false);
    }
    // Presences touch no file: the folder can go before the account does.
    std::error_code ignored;
    std::filesystem::remove_all(account->Root(), ignored);
    return 0;
}
