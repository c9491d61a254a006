// The control socket's status commands: a status chosen from a status menu
// as the user chooses it, and what the status bar and the menus show.
//
//   set-status global|LOGIN STATUS
//                           the item of STATUS chosen in the global status
//                           menu or in the account's, as by a tap on it
//                           -> OK | ERR unknown account | ERR no such item
//   status global|LOGIN [STATUS]
//                           the account's status (the global status) and the
//                           item its status menu marks; with STATUS, only
//                           when both are that one
//                           -> OK STATUS menu:STATUS ("menu:-" when none is)
//                           | ERR the same words when they are not STATUS
//   status-bar [CELLS]      what the status cells show: the global cell,
//                           then each account's first cell in the bar's
//                           order, each as the status whose picture it is;
//                           with CELLS, only when they show that
//                           -> OK global:STATUS | LOGIN:STATUS ...
//                           | ERR the same when they show something else
//
// STATUS is one of the words of kStatusWords; "?" in an answer is a picture
// or an item of no status.
//
// They run on the listener's thread; the bar is read and the menu chosen
// from on the UI thread, as a tap does.

#include "AppServices.h"
#include "CYolWMApp.h"

#include <functional>
#include <istream>
#include <iterator>
#include <string>

namespace UI {

namespace {

// The statuses by their numbers.
constexpr const char* kStatusWords[] = {
    "offline", "connecting", "online", "invisible", "invisible-for-all", "free-for-chat", "evil", "depression",
    "at-home", "at-work",  "lunch",      "away",   "not-available", "occupied",          "do-not-disturb"};
constexpr int kStatusCount = static_cast<int>(std::size(kStatusWords));

int StatusOfWord(const std::string& word) {
    for (int status = 0; status < kStatusCount; ++status)
        if (word == kStatusWords[status])
            return status;
    return -1;
}

std::string WordOf(int status) { return status >= 0 && status < kStatusCount ? kStatusWords[status] : "?"; }

bool SameImages(const CYolArray<unsigned int>& a, const CYolArray<unsigned int>& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The account's record of `status` (the global list's for account 0), when
// it has one of its own.
std::optional<Protocols::StatusInfo> RecordOf(Protocols::CProtocolsManager& manager, unsigned int account,
                                              int status) {
    Protocols::StatusInfo info;
    info.status = static_cast<Protocols::Status>(-1);
    manager.GetStatusInfo(account, static_cast<Protocols::Status>(status), info);
    if (info.status != status)
        return std::nullopt;
    return info;
}

// The status whose record `matches`: the account's own status when its
// record does (two statuses may share a picture), else the first in order;
// -1 when none.
int StatusMatching(Protocols::CProtocolsManager& manager, unsigned int account, int current,
                   const std::function<bool(const Protocols::StatusInfo&)>& matches) {
    if (std::optional<Protocols::StatusInfo> own = RecordOf(manager, account, current); own && matches(*own))
        return current;
    for (int status = 0; status < kStatusCount; ++status)
        if (std::optional<Protocols::StatusInfo> record = RecordOf(manager, account, status); record && matches(*record))
            return status;
    return -1;
}

int StatusOf(Protocols::CProtocolsManager& manager, unsigned int account) {
    Protocols::Status status = Protocols::Offline;
    manager.GetStatus(account, status);
    return status;
}

}  // namespace

std::optional<std::string> CYolWMApp::OnStatusCommand(const std::string& command, std::istream& words) {
    if (command != "set-status" && command != "status" && command != "status-bar")
        return std::nullopt;
    Protocols::CProtocolsManager* manager = ManagerOf(services);
    if (manager == nullptr)
        return "ERR starting";
    if (command == "status-bar") {
        // The cells as drawn, then their pictures named off the UI thread:
        // a plug-in is asked for its records on its own.
        CYolArray<unsigned int> global;
        std::vector<std::pair<unsigned int, CYolArray<unsigned int>>> accounts;
        if (!RunOnUiAndWait([&] {
                if (!statusBar)
                    return;
                if (statusBar->GlobalCells().Count() > 0)
                    global = statusBar->GlobalCells()[0];
                const auto& listed = statusBar->Accounts();
                for (int i = 0; i < listed.Count(); ++i)
                    accounts.emplace_back(listed[i].first, listed[i].second.Count() > 0 ? listed[i].second[0]
                                                                                         : CYolArray<unsigned int>());
            }))
            return "ERR starting";
        const auto named = [&](unsigned int account, const CYolArray<unsigned int>& cell) {
            return WordOf(StatusMatching(*manager, account, StatusOf(*manager, account),
                                         [&](const Protocols::StatusInfo& record) {
                                             return record.icon.Count() > 0 && SameImages(record.icon, cell);
                                         }));
        };
        std::string shown = "global:" + named(0, global);
        for (const auto& [account, cell] : accounts) {
            CYolString login;
            manager->GetAccountLogin(login, account, false);
            shown += " | " + login.ToUtf8() + ":" + named(account, cell);
        }
        std::string wanted;
        std::getline(words >> std::ws, wanted);
        return (wanted.empty() || wanted == shown ? "OK " : "ERR ") + shown;
    }

    std::string name, word;
    words >> name >> word;
    const std::optional<unsigned int> account = AccountNamed(name);
    if (!account)
        return "ERR unknown account";
    if (command == "status") {
        CYolMenuInfo menu;
        BuildStatusMenu(*account, 0, menu);
        const int current = StatusOf(*manager, *account);
        std::string marked = "-";
        for (int i = 0; i < menu.Count(); ++i) {
            if (menu[i].kind == CYolMenuItemInfo::Separator || !menu[i].marked)
                continue;
            const CYolString caption = menu[i].caption.GetLocalized();
            marked = WordOf(StatusMatching(*manager, *account, current,
                                           [&](const Protocols::StatusInfo& record) { return record.name == caption; }));
        }
        const bool differs = !word.empty() && (word != WordOf(current) || word != marked);
        return (differs ? "ERR " : "OK ") + WordOf(current) + " menu:" + marked;
    }
    // set-status
    const int wanted = StatusOfWord(word);
    const std::optional<Protocols::StatusInfo> record =
        wanted < 0 ? std::nullopt : RecordOf(*manager, *account, wanted);
    if (!record)
        return "ERR no such item";
    bool chosen = false;
    RunOnUiAndWait([&] {
        CYolMenuInfo menu;
        BuildStatusMenu(*account, 0, menu);
        for (int i = 0; i < menu.Count() && !chosen; ++i)
            if (menu[i].kind == CYolMenuItemInfo::Item && menu[i].callback != nullptr &&
                menu[i].caption.GetLocalized() == record->name) {
                ChooseStatusEntry(*account, menu[i].callback, menu[i].context);
                chosen = true;
            }
    });
    return chosen ? "OK" : "ERR no such item";
}

}  // namespace UI
