/*
 * Public fields hold all the shared state, and the suites read and set them directly.
 * RecordingPrefsHost owns one AccountsManager and one SettingsOnlySockets and hands out pointers
 * to them, so every pane sees the same account list and the same connection settings. Each setter
 * stores its value and also bumps a counter or appends to a vector, so a test can check both what
 * was stored and how often. AccountsManager keeps account order in `accounts`: AddAccount,
 * DeleteAccount and NotifyAccountChanged change it in place, and GetAccountId reads it back by
 * position. TestSettingsPage writes through a reference into the manager's pageLogin, so that
 * string must outlive every page made from it.
 */
#pragma once
// Doubles for the preferences suites: a host that records what the panes
// store in the core, a sockets service that only keeps its settings, a
// protocols manager with a list of accounts that can move, and a plug-in
// page for the account-settings dialog.

#include "CSocketsManager.h"
#include "CYolWMUI_TabPan.h"
#include "MYolWMUI_PrefsHost.h"
#include "NullProtocolsManager.h"
#include "TYolWMPrefs.h"
#include "YolTabDlg.h"
#include "YolWMUI_Dialogs.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dialogs_test {

// Every socket call fails: CreateSocket gives nullptr, IsValidSocket gives false and the int calls
// give -2. Only GetSettings and SetSettings do real work, copying the settings in and out.
class SettingsOnlySockets final : public Sockets::CSocketsManager {
public:
    Sockets::ConnectionSettings settings;
    // Counts every SetSettings call, including one that stores the same settings again.
    int sets = 0;

    Sockets::CYolSocket* CreateSocket(unsigned int) override { return nullptr; }
    bool IsValidSocket(Sockets::CYolSocket*) override { return false; }
    int DestroySocket(Sockets::CYolSocket*) override { return -2; }
    int Connect(Sockets::CYolSocket*, const Sockets::ConnectionSettings&) override { return -2; }
    int Send(Sockets::CYolSocket*, const void*, int, int) override { return -2; }
    int Receive(Sockets::CYolSocket*, void*, int, int) override { return -2; }
    void Close(Sockets::CYolSocket*) override {}
    void CloseAll() override {}
    int SetSocketOption(Sockets::CYolSocket*, int) override { return -2; }
    int EndSending(Sockets::CYolSocket*) override { return -2; }
    int ReceiveBacklog(Sockets::CYolSocket*, int) override { return -2; }
    // Until the first SetSettings, this hands back the default-constructed settings.
    void GetSettings(Sockets::ConnectionSettings& out) override { out = settings; }
    void SetSettings(const Sockets::ConnectionSettings& in) override
    {
        settings = in;
        ++sets;
    }
    unsigned int GetBytesSent() override { return 0; }
    unsigned int GetBytesReceived() override { return 0; }
};

// A plug-in's settings page: one edit over a string of its account.
class TestSettingsPage final : public UI::CYolWMUI_SettingsPan {
public:
    // The page stores only a reference, so the string must live at least as long as the page.
    explicit TestSettingsPage(std::string& login) : login(login) {}
    CYolString GetCaption() override { return CYolString(u"Account"); }
    CYolArray<unsigned int> GetImages() override { return {}; }
    YolTabDlg::TDlgTemplate GetDlgTemplate() override
    {
        // A pane template with an edit (1056) to type into.
        return {UI::GetYolDialogsInstance(), 154};
    }
    // A nonzero `save` copies edit 1056 into `login` as UTF-8. Zero fills the edit from `login`.
    // Both directions return 1.
    int DoDataExchange(int save) override
    {
        if (save)
            login = UI::GetDlgItemString(m_hWnd, 1056).ToUtf8();
        else
            UI::SetDlgItemString(m_hWnd, 1056, CYolString::FromUtf8(login));
        return 1;
    }

private:
    std::string& login;
};

// Accounts with ids 1, 2, 3 ... in list order, offline unless `statuses`
// says otherwise, each status's picture image 100 + the status (invisible
// with image 5 over it), told with 1 as the Zem plug-in tells it; protocols
// "Alpha", "Beta", whose picture is image 9.
class AccountsManager final : public YolTest::NullProtocolsManager {
public:
    std::vector<unsigned int> accounts;
    std::map<unsigned int, Protocols::Status> statuses;
    // Indexed by account id, not by list position: ids 1 and 2 have logins, ids 0 and 3 to 5 are
    // empty, and GetAccountLogin gives an empty string for ids 6 and above.
    std::vector<std::string> logins{"", "alice@example.org", "bob@example.org", "", "", ""};
    std::vector<unsigned int> deleted;
    std::vector<unsigned int> reloaded;  // accounts told to read their settings again
    // Goes up on each successful AddAccount and is never reused, so after ids 1 and 2 are added
    // and 1 is deleted, the next add still returns 3.
    unsigned int nextId = 1;
    bool givesPage = false;
    std::string pageLogin = "typed@example.org";

    int GetProtocolCount() override { return 2; }
    void GetProtocolInfo(ProtocolRecord& out, int index) override
    {
        out = ProtocolRecord();
        // An index outside 0..1 leaves `out` default-constructed.
        if (index < 0 || index > 1)
            return;
        // Alpha gets Data1 1 and Beta gets Data1 2, so both pass AddAccount's check on Data1.
        out.id.Data1 = static_cast<unsigned int>(index + 1);
        out.imageId = 9;
        out.displayName = index == 0 ? u"Alpha" : u"Beta";
    }
    int GetStatus(unsigned int account, Protocols::Status& out) override
    {
        const auto found = statuses.find(account);
        out = found != statuses.end() ? found->second : Protocols::Offline;
        return 0;
    }
    int GetStatusInfo(unsigned int, Protocols::Status status, Protocols::StatusInfo& out) override
    {
        out = Protocols::StatusInfo(status, CYolString());
        // The first image is 100 plus the numeric status. Invisible also gets image 5 as a second
        // entry in `icon`.
        out.icon.Add(100u + static_cast<unsigned int>(status));
        if (status == Protocols::Invisible)
            out.icon.Add(5);
        return 1;
    }
    unsigned int AddAccount(const YOL_GUID& protocol) override
    {
        // A protocol whose Data1 is 0 is refused: this returns 0 and leaves the list and nextId
        // unchanged.
        if (protocol.Data1 == 0)
            return 0;
        accounts.push_back(nextId);
        return nextId++;
    }
    int DeleteAccount(unsigned int account) override
    {
        deleted.push_back(account);
        // Removes every occurrence of the id. An id that is not in the list is still recorded in
        // `deleted`, and the call still returns 0.
        accounts.erase(std::remove(accounts.begin(), accounts.end(), account), accounts.end());
        return 0;
    }
    int GetAccountCount() override { return static_cast<int>(accounts.size()); }
    int ReloadAccountSettings(unsigned int account) override
    {
        reloaded.push_back(account);
        return 0;
    }
    unsigned int GetAccountId(unsigned int index) override
    {
        return index < accounts.size() ? accounts[index] : 0;
    }
    int NotifyAccountChanged(unsigned int account, unsigned int index) override
    {
        // Moves the account to position `index`: with {1,2,3}, moving 3 to index 0 gives {3,1,2}.
        // The index is checked against the size before removal, so size minus 1 puts the account
        // last. An unknown account or an index out of range returns -1 and leaves the list
        // unchanged.
        auto at = std::find(accounts.begin(), accounts.end(), account);
        if (at == accounts.end() || index >= accounts.size())
            return -1;
        accounts.erase(at);
        accounts.insert(accounts.begin() + index, account);
        return 0;
    }
    void GetAccountLogin(CYolString& out, unsigned int account, bool) override
    {
        out = account < logins.size() ? CYolString::FromUtf8(logins[account]) : CYolString();
    }
    // Reports Alpha whatever account is asked about.
    void GetAccountProtocolInfo(ProtocolRecord& out, unsigned int) override { GetProtocolInfo(out, 0); }
    int CreateSettingsPanes(unsigned int, YolTabDlg::CDlgInfo* panes) override
    {
        // With givesPage set, each call adds a new page bound to pageLogin. Without it, no page is
        // added. Both cases return 0.
        if (givesPage)
            panes->Add(new TestSettingsPage(pageLogin));
        return 0;
    }
};

class RecordingPrefsHost final : public UI::MYolWMUI_PrefsHost {
public:
    AccountsManager manager;
    SettingsOnlySockets sockets;
    bool sync = false;
    int syncSets = 0;
    // Starts true, so a pane reading it first sees messages from contacts not in the list
    // accepted.
    bool fromNotInList = true;
    int fromNotInListSets = 0;
    // Each antispam setter appends one "name=value" entry, so a test checks both the values and
    // the order of the calls.
    std::vector<std::string> antispam;  // "enable=1", "question=..." ...
    std::vector<unsigned int> previews;  // the previewed settings' vibration
    unsigned int leds = 2;
    std::string chosenFile;
    std::vector<unsigned int> accepted;
    std::vector<unsigned int> connected;

    Protocols::CProtocolsManager* ProtocolsManager() override { return &manager; }
    Sockets::CSocketsManager* SocketsManager() override { return &sockets; }
    bool GetSyncAccounts() override { return sync; }
    void SetSyncAccounts(bool on) override
    {
        sync = on;
        ++syncSets;
    }
    bool GetMsgsFromNotInList() override { return fromNotInList; }
    void SetMsgsFromNotInList(bool accept) override
    {
        fromNotInList = accept;
        ++fromNotInListSets;
    }
    void SetAntispamEnable(bool on) override { antispam.push_back(std::string("enable=") + (on ? "1" : "0")); }
    void SetAntispamQuestion(const CYolString& text) override { antispam.push_back("question=" + text.ToUtf8()); }
    void SetAntispamAnswer(const CYolString& text) override { antispam.push_back("answer=" + text.ToUtf8()); }
    void SetAntispamConfirm(const CYolString& text) override { antispam.push_back("confirm=" + text.ToUtf8()); }
    std::vector<int> drawn;  // the pictures drawn, in order
    void DrawImage(int image, HDC, const RECT&) override { drawn.push_back(image); }
    void PreviewAlert(const Alert::TYolWMAlertSettings& settings) override { previews.push_back(settings.vibra); }
    unsigned int LedCount() override { return leds; }
    bool ChooseFile(HWND, const CYolString&, CYolString& path) override
    {
        // An empty chosenFile stands for a cancelled choice: the call returns false and `path` is
        // left untouched.
        if (chosenFile.empty())
            return false;
        path = CYolString::FromUtf8(chosenFile);
        return true;
    }
    // Always reports false and opens nothing.
    bool RunMessageWindowSettings(HWND) override { return false; }
    void AccountSettingsAccepted(unsigned int account) override { accepted.push_back(account); }
    void ConnectNewAccount(unsigned int account) override { connected.push_back(account); }
};

// Records the change types in the order they were announced.
class RecordingObserver final : public UI::MYolWMUI_PrefsChangeObserver {
public:
    std::vector<int> types;
    // Keeps repeats, so a type announced twice appears twice.
    void OnPrefsChanged(int type) override { types.push_back(type); }
};

} // namespace dialogs_test
