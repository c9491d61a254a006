/*
 * Recording doubles of the application's ports, all in one object: Ports() points every port at
 * this object, so each call the application makes lands here. Calls with an effect append one line
 * of text to the inherited CallLog, in call order, and tests check those lines with Has or
 * Starting. Calls that ask something (is a tab open, did a dialog end with OK, what text it gives
 * back) answer from the public fields below, which a test sets before it acts. The application
 * built from Ports() holds raw pointers to this object, so this object must outlive it.
 */
#pragma once
// Recording doubles of every port the application talks through: each call
// is noted as one line of text, and what the dialogs and windows answer is
// set by the test.

#include "AppPorts.h"
#include "TYolWMPrefs.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace AppTest {

// Converts to UTF-8 so that log lines can be compared with plain string literals.
inline std::string Text(const CYolString& s) { return s.ToUtf8(); }

// Formats an icon or group list as, for example, {3,7}; an empty list gives {}.
inline std::string Icons(const CYolArray<unsigned int>& list) {
    std::string out = "{";
    for (int i = 0; i < list.Count(); ++i)
        out += (i ? "," : "") + std::to_string(list[i]);
    return out + "}";
}

class CallLog {
public:
    // Every noted line in the order it was noted, duplicates kept.
    std::vector<std::string> calls;
    void Note(const std::string& call) { calls.push_back(call); }
    // Matches whole lines only: "SelectTab" does not match a logged "SelectTab 3".
    bool Has(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    // The calls whose text starts with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const {
        // rfind from position 0 tests only whether the line begins with the prefix, so "AddTab "
        // matches "AddTab 3 bob {1}".
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
};

// Inherits CallLog, so every override can call Note directly and the test reads `calls` on the
// same object.
class RecordingPorts final : public UI::MYolWMApp_MessageWindows,
                             public UI::MYolWMApp_Notifications,
                             public UI::MYolWMApp_Alerts,
                             public UI::MYolWMApp_Dialogs,
                             public UI::MYolWMApp_FileTransfers,
                             public UI::MYolWMApp_SplashTray,
                             public UI::MYolWMApp_Updates,
                             public CallLog {
public:
    // Message windows.
    std::set<unsigned int> openTabs;
    // IsTabInFront is true only for this tab; IsTabShown is true for this tab and for tabShown.
    unsigned int tabInFront = 0;
    // Shown under a menu or dialog.
    unsigned int tabShown = 0;
    // Each message is kept whole with its tab, besides its line in the log, so tests can check
    // fields that the log text leaves out.
    std::vector<std::pair<unsigned int, MW::TYolWMMWMsg>> lines;
    // Dialogs: whether they end with OK, and what they hand back.
    bool dialogsAccept = false;
    // Dialogs copy this into the text they hand back. The file and name dialogs copy it even when
    // they decline; the status dialog copies it only when accepted.
    CYolString answerText;
    // The add-contact dialog keeps the login and name it was given.
    bool keepsGivenContact = false;
    // What happens while the name dialog is up.
    std::function<void()> whileNaming;
    // What the preferences dialog does to the record before it closes.
    std::function<void(UI::TYolWMPrefs&)> preferencesDialog;
    // The page of each RunPreferences call, in order; preferenceObservers holds only the latest
    // call's observer count.
    std::vector<int> preferencePages;
    size_t preferenceObservers = 0;
    // Returned by SplashWindow only while splashOpen holds.
    HWND splash = nullptr;
    bool splashOpen = false;

    // Every port points at this one object. AppFixture declares `ports` before `app`, so the
    // application is destroyed first.
    UI::TYolWMAppPorts Ports() {
        UI::TYolWMAppPorts ports;
        ports.messageWindows = this;
        ports.notifications = this;
        ports.alerts = this;
        ports.dialogs = this;
        ports.fileTransfers = this;
        ports.splashTray = this;
        ports.updates = this;
        return ports;
    }

    bool IsTabOpen(unsigned int tab) override { return openTabs.count(tab) != 0; }
    // Besides logging, the tab goes into openTabs, so later IsTabOpen calls answer true for it.
    void AddTab(unsigned int tab, const CYolString& name, const CYolArray<unsigned int>& icons) override {
        openTabs.insert(tab);
        Note("AddTab " + std::to_string(tab) + " " + Text(name) + " " + Icons(icons));
    }
    // Logged as "AddMessage tab direction icon name|text".
    void AddMessage(unsigned int tab, const MW::TYolWMMWMsg& line) override {
        lines.push_back({tab, line});
        Note("AddMessage " + std::to_string(tab) + " " + std::to_string(line.direction) + " " +
             std::to_string(line.iconId) + " " + Text(line.name) + "|" + Text(line.text));
    }
    void SelectTab(unsigned int tab) override { Note("SelectTab " + std::to_string(tab)); }
    void Show(bool show) override { Note(std::string("Show ") + (show ? "1" : "0")); }
    bool IsTabInFront(unsigned int tab) override { return tab == tabInFront; }
    bool IsTabShown(unsigned int tab) override { return tab == tabInFront || tab == tabShown; }
    void SetTabIcons(unsigned int tab, const CYolArray<unsigned int>& icons) override {
        Note("SetTabIcons " + std::to_string(tab) + " " + Icons(icons));
    }
    void SetTabTitle(unsigned int tab, const CYolString& title) override {
        Note("SetTabTitle " + std::to_string(tab) + " " + Text(title));
    }
    void CloseTab(unsigned int tab) override { Note("CloseTab " + std::to_string(tab)); }
    void UpdateMsgIcon(unsigned int tab, unsigned int messageId, unsigned int icon) override {
        Note("UpdateMsgIcon " + std::to_string(tab) + " " + std::to_string(messageId) + " " + std::to_string(icon));
    }
    void OfferAgain(unsigned int tab, unsigned int messageId, unsigned int icon, const CYolString& text) override {
        Note("OfferAgain " + std::to_string(tab) + " " + std::to_string(messageId) + " " + std::to_string(icon) +
             " " + Text(text));
    }
    // Always "me".
    CYolString GetOwnName(unsigned int) override { return CYolString(u"me"); }
    void ReloadSmiles() override { Note("ReloadSmiles"); }
    // Neither a window nor a preferences observer is given to the application.
    HWND Window() override { return nullptr; }
    UI::MYolWMUI_PrefsChangeObserver* PrefsObserver() override { return nullptr; }

    void ShowIncomingMessage(unsigned int messageId, unsigned int icon, unsigned int contact,
                             const CYolString& text) override {
        Note("ShowIncomingMessage " + std::to_string(messageId) + " " + std::to_string(icon) + " " +
             std::to_string(contact) + " " + Text(text));
    }
    void KeepIncomingMessage(unsigned int messageId, unsigned int icon, unsigned int contact,
                             const CYolString& text) override {
        Note("KeepIncomingMessage " + std::to_string(messageId) + " " + std::to_string(icon) + " " +
             std::to_string(contact) + " " + Text(text));
    }
    void ShowEmail(const CYolString& text, const CYolString& title) override {
        Note("ShowEmail " + Text(title) + "|" + Text(text));
    }
    void ShowNewVersion(unsigned int version, bool loaded) override {
        Note("ShowNewVersion " + std::to_string(version) + (loaded ? " loaded" : " available"));
    }
    void ShowFileRequest(unsigned int contact, const CYolString& fileName, unsigned int size) override {
        Note("ShowFileRequest " + std::to_string(contact) + " " + Text(fileName) + " " + std::to_string(size));
    }
    void ShowAuthRequest(unsigned int contact, const CYolString& text) override {
        Note("ShowAuthRequest " + std::to_string(contact) + " " + Text(text));
    }
    void ShowContactStatus(unsigned int contact) override { Note("ShowContactStatus " + std::to_string(contact)); }
    // The prefix tells which kind was asked for: "Information" or "Warning".
    void ShowMessage(const CYolString& text, bool information) override {
        Note(std::string(information ? "Information " : "Warning ") + Text(text));
    }
    // The "Account warning" prefix keeps these lines apart from ShowMessage's "Warning" lines.
    void ShowWarning(const CYolString& text) override { Note("Account warning " + Text(text)); }
    void RemoveContact(unsigned int contact) override { Note("RemoveContact " + std::to_string(contact)); }
    void RemoveAuthRequest(unsigned int contact) override { Note("RemoveAuthRequest " + std::to_string(contact)); }
    void Relabel() override { Note("Relabel"); }

    void RaiseAlert(int event) override { Note("RaiseAlert " + std::to_string(event)); }
    void OnPrefsChanged(int group) override { Note("AlertPrefs " + std::to_string(group)); }

    // Records the call, then runs the test's preferencesDialog, if set, on the record itself.
    // Changes it makes are what the application sees once the call returns.
    void RunPreferences(UI::TYolWMPrefs& prefs, const CYolArray<UI::MYolWMUI_PrefsChangeObserver*>& observers,
                        int page) override {
        preferencePages.push_back(page);
        preferenceObservers = static_cast<size_t>(observers.Count());
        Note("RunPreferences " + std::to_string(page));
        if (preferencesDialog)
            preferencesDialog(prefs);
    }
    void RunFindUser(HWND, unsigned int account) override { Note("RunFindUser " + std::to_string(account)); }
    void OnSearchResult(const Protocols::UserInfo* result) override {
        Note(result != nullptr ? "OnSearchResult " + Text(result->login) : "OnSearchResult end");
    }
    void RunUserDetails(HWND, unsigned int account) override { Note("RunUserDetails " + std::to_string(account)); }
    void RefreshUserDetails(unsigned int account) override { Note("RefreshUserDetails " + std::to_string(account)); }
    void RunContactDetails(HWND, unsigned int contact) override {
        Note("RunContactDetails " + std::to_string(contact));
    }
    void RefreshContactDetails(unsigned int contact) override {
        Note("RefreshContactDetails " + std::to_string(contact));
    }
    void RunAccountSettings(unsigned int account, HWND) override {
        Note("RunAccountSettings " + std::to_string(account));
    }
    // When accepted, both title and text become answerText; when declined, both are left as given.
    bool RunXStatus(HWND, CYolString& title, CYolString& text) override {
        Note("RunXStatus");
        if (dialogsAccept) {
            title = answerText;
            text = answerText;
        }
        return dialogsAccept;
    }
    // Always declines and leaves login and password as they were.
    bool RunBaseAccount(HWND, CYolString& login, CYolString&) override {
        Note("RunBaseAccount " + Text(login));
        return false;
    }
    bool RunFileSave(HWND, const CYolString& offered, CYolString& path) override {
        Note("RunFileSave " + Text(offered));
        path = answerText;
        return dialogsAccept;
    }
    bool RunFileOpen(HWND, const CYolString& mask, CYolString& path) override {
        Note("RunFileOpen " + Text(mask));
        path = answerText;
        return dialogsAccept;
    }
    // In keepsGivenContact mode, the login and name are logged and left as given; otherwise the
    // group list is logged and both become answerText. Either way, a non-empty list sets `group`
    // to its first entry, even when the dialog declines.
    bool RunAddContact(HWND, const CYolArray<unsigned int>& groups, unsigned int& group, CYolString& login,
                       CYolString& name) override {
        if (keepsGivenContact) {
            // The dialog shows the contact given, and OK keeps it.
            Note("RunAddContact " + Text(login) + " " + Text(name));
        } else {
            Note("RunAddContact " + Icons(groups));
            login = answerText;
            name = answerText;
        }
        if (groups.Count() > 0)
            group = groups[0];
        return dialogsAccept;
    }
    // whileNaming runs before the name is filled in, so a test can change state while the dialog
    // is up.
    bool RunName(HWND, bool groupMode, CYolString& name) override {
        Note(std::string("RunName ") + (groupMode ? "group" : "contact"));
        if (whileNaming)
            whileNaming();
        name = answerText;
        return dialogsAccept;
    }
    // The chosen group is always 0, whether or not the dialog accepts.
    bool RunMoveContact(unsigned int current, unsigned int& chosen) override {
        Note("RunMoveContact " + std::to_string(current));
        chosen = 0;
        return dialogsAccept;
    }
    void RunHistory(unsigned int contact) override { Note("RunHistory " + std::to_string(contact)); }

    // Whether the window takes each report as the end of its transfer.
    bool transferEnds = true;
    // The " held" suffix marks a report that did not ask the window to come forward; the answer is
    // transferEnds.
    bool HandleTransferEvent(const Protocols::FTProgress& progress, bool comeForward) override {
        Note("HandleTransferEvent " + std::to_string(progress.state) + (comeForward ? "" : " held"));
        return transferEnds;
    }
    void Destroy() override { Note("DestroyFileTransfers"); }

    // Opening only sets splashOpen; SplashWindow then returns `splash`, which the test sets.
    void CreateSplash(const CYolString& text) override {
        splashOpen = true;
        Note("CreateSplash " + Text(text));
    }
    void SetSplashText(const CYolString& text) override { Note("SetSplashText " + Text(text)); }
    // Logs only when a splash is open, so a second close, or Release after a close, adds no
    // "CloseSplash" line.
    void CloseSplash() override {
        if (splashOpen)
            Note("CloseSplash");
        splashOpen = false;
    }
    HWND SplashWindow() override { return splashOpen ? splash : nullptr; }
    // Closes any open splash first, so its "CloseSplash" line comes before "ReleaseSplashTray".
    void Release() override {
        CloseSplash();
        Note("ReleaseSplashTray");
    }
    void UpdateTray() override { Note("UpdateTray"); }
    void RemoveTray() override { Note("RemoveTray"); }
    void ShowTray(bool show) override { Note(std::string("ShowTray ") + (show ? "1" : "0")); }
    void OnTrayMessage(unsigned int iconId, unsigned int mouseMessage) override {
        Note("OnTrayMessage " + std::to_string(iconId) + " " + std::to_string(mouseMessage));
    }

    void StartVersionCheck(unsigned int) override { Note("StartVersionCheck"); }
    // A null check is logged as "StopVersionCheck all".
    void StopVersionCheck(void* check) override { Note(check == nullptr ? "StopVersionCheck all" : "StopVersionCheck"); }
    void StartDownload(unsigned int, unsigned int version) override {
        Note("StartDownload " + std::to_string(version));
    }
    void StopDownload() override { Note("StopDownload"); }
    // A fixed path; nothing is written there.
    CYolString GetCabPath() override { return CYolString(u"/tmp/yol-update.cab"); }
};

}  // namespace AppTest
