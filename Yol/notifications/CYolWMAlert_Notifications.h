#pragma once
// Alert::CYolWMAlert_Notifications: the program's notification bubbles
// (incoming messages, contacts coming online, e-mail, new versions, texts,
// offered files, authorization requests) on the shell's notifications. It
// keeps the pending ones, shows one at a time (the lowest kind first), blinks
// its icon and the notification LED, hides bubbles after their time, and
// hands the user's soft-key answers to the observer.
//
// Each notification is the shell's under an id of its own (the first one
// 1001). A request or message put aside keeps its mark in the notification
// area until it is answered or removed, so that every one waiting shows
// and the area's key steps through them all; the one shown blinks. One
// that is not to pop up goes to its mark as it comes, whatever else shows
// or waits: a request or message put aside at once, a text, e-mail or
// status in its mark alone for its own time. Only bubbles that pop up
// wait their turn. A warning of something that happened on its own (an
// account's) never pops up over a dialog, where the keys the user presses
// as it comes would answer it unread: it waits by its mark while a dialog
// is in front and pops up once none is; and, as a message does, it is put
// aside by its mark when its bubble's time is up unanswered, so that a
// user away from the screen still learns of it. Soft keys come back as commands,
// with the notification's id, to the hidden target window
// "YolNotificationsTargetWindow", whose timers hide (4001), blink (4002),
// look whether the dialog a warning waits for has closed (4003) and end the
// marks that go by themselves (one each, kMarkTimers plus the
// notification's id).
//
// UI thread only.

#include "CYolString.h"
#include "MYolWMAlert_NotificationsHost.h"
#include "MYolWMAlert_NotificationsObserver.h"
#include "NotificationHtml.h"
#include "PlatformTypes.h"
#include "Shell/ShellNotification.h"
#include "TYolWMPrefs.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Alert {

// The class of every bubble the program shows.
inline constexpr YOL_GUID NotificationsClassGuid{0xA319BA90, 0x7F8A, 0x4BD4, 0xB2, 0xC2,
                                                 0x48, 0x94, 0x8E, 0x0D, 0x16, 0x5B};

enum TNtfKind : int {
    KindNewVersion = 0,
    KindVersionLoaded = 1,
    KindText = 2,
    KindFile = 3,
    KindEmail = 4,
    KindStatus = 5,
    KindAuth = 6,
    KindMessage = 7,
    KindAuthAside = 8,
    KindMessageAside = 9,
    KindWarningAside = 10,
};

class CYolWMAlert_Notifications {
public:
    struct SNtf {
        int key = 0;
        int kind = KindText;
        unsigned int contactId = 0;
        int icon = -1;
        CYolString title;
        CYolString body;   // HTML
        CYolString extra;  // the address of an e-mail, the name of a file
        // Its id among the shell's notifications.
        std::uint32_t shellId = 0;
        // In the area by its mark alone until its time is up; never on
        // screen.
        bool markOnly = false;
        // Not to pop up over a dialog (ShowWarning).
        bool notOverDialogs = false;
        // In the area by its mark while a dialog is in front.
        bool heldForDialog = false;
    };

    // The id of the first notification; each next one takes the next id.
    static constexpr std::uint32_t kBubbleId = 1001;
    static constexpr int kHideTimer = 4001;
    static constexpr int kBlinkTimer = 4002;
    static constexpr int kBlinkMs = 500;
    static constexpr int kDialogTimer = 4003;
    static constexpr int kDialogCheckMs = 250;
    static constexpr std::uintptr_t kMarkTimers = 0x10000;
    enum Command : int { LeftKey = 1125, RightKey = 1126, SingleKey = 1127 };

    // The preferences and the host outlive the object; the observer may be
    // null (answers go nowhere).
    CYolWMAlert_Notifications(const UI::TYolWMPrefs& prefs, MYolWMAlert_NotificationsHost& host,
                              UI::MYolWMAlert_NotificationsObserver* observer);
    ~CYolWMAlert_Notifications();
    CYolWMAlert_Notifications(const CYolWMAlert_Notifications&) = delete;
    CYolWMAlert_Notifications& operator=(const CYolWMAlert_Notifications&) = delete;

    void ShowIncomingMessage(int key, int icon, unsigned int contactId, const CYolString& text);
    // A message not read when the program last ended: put aside at once,
    // its mark in the area and no bubble, as one whose bubble went by.
    void KeepIncomingMessage(int key, int icon, unsigned int contactId, const CYolString& text);
    void ShowContactStatus(unsigned int contactId);
    void ShowEmail(const CYolString& text, const CYolString& address);
    void ShowNewVersion(unsigned int version, bool toDownload);
    void ShowMessage(const CYolString& text, bool information);
    // A warning of something that happened on its own, not an answer to
    // what the user does: while a dialog is in front it waits by its mark.
    void ShowWarning(const CYolString& text);
    void ShowFileRequest(unsigned int contactId, const CYolString& fileName, uint64_t size);
    void ShowAuthRequest(unsigned int contactId, const CYolString& reason);
    // Every notification of the contact goes, its marks with them.
    void RemoveContact(unsigned int contactId);
    // The contact's authorization request goes: the user answered it some
    // other way than from its bubble. Its other notifications stay.
    void RemoveAuthRequest(unsigned int contactId);
    // The language changed: the soft keys of every notification take its
    // captions.
    void Relabel();

    const std::vector<SNtf>& Pending() const { return pending; }
    // The index in Pending of the one on screen; -1 when none.
    int OnScreen() const { return onScreen; }
    HWND TargetWindow() const { return target; }

    // The target window's messages (public for its window procedure): a
    // soft key's command comes with the shell id of the notification whose
    // bubble showed it.
    void OnTimer(std::uintptr_t id);
    void OnCommand(int command, std::uint32_t shellId);

private:
    void Add(SNtf ntf);
    void ShowNext();
    void Show(int index);
    // Neither shown nor in the area yet: its bubble waits its turn.
    bool Waits(int index) const;
    // One that is not to pop up goes to the area now.
    void ToArea(int index);
    // A warning that comes while a dialog is in front goes to its mark, and
    // one held so waits its turn again once no dialog is; the dialog timer
    // runs while any is held.
    void WeighDialogs();
    SNtf TextNtf(const CYolString& text, bool information) const;
    // The shell holds a mark for it while it waits (none for a message
    // while "Turn off" is on).
    bool HasMark(const SNtf& ntf) const;
    // A request, a message or a warning is put aside unanswered, not lost.
    static bool HasAsideKind(const SNtf& ntf);
    // Hands the notification to the shell: as a bubble that pops up, or
    // straight to the area as a mark. False when the shell holds it already.
    bool Post(int index);
    // The soft keys of a kind in the language in force; their captions are
    // kept in `titles` for as long as the data is used.
    void SetKeys(SHNOTIFICATIONDATA& data, int kind, CYolString (&titles)[2]) const;
    // The shell's notification takes its own icon again.
    void RestoreIcon(const SNtf& ntf);
    void Hide(bool answered);
    void BlinkTick();
    void MarkTimeUp(std::uint32_t shellId);
    void DialogTimeUp();
    void Erase(int index);
    // The contact's notifications leave, only its authorization requests
    // when `requestsOnly`; the one on screen is hidden as answered.
    void RemoveOf(unsigned int contactId, bool requestsOnly);
    bool PopsUp(int kind) const;
    HICON Icon(int index);
    CYolString Ui(int id) const;
    std::vector<TSmiley> Smileys() const;
    CYolString MessageHtml(const CYolString& text) const;

    const UI::TYolWMPrefs& prefs;
    MYolWMAlert_NotificationsHost& host;
    UI::MYolWMAlert_NotificationsObserver* observer;
    std::map<int, HICON> icons;
    std::vector<SNtf> pending;
    int onScreen = -1;
    std::uint32_t nextShellId = kBubbleId;
    HWND target = nullptr;
    int blinkPhase = 1;
    bool ledBlinking = false;
    std::u16string todayExec;
};

}  // namespace Alert
