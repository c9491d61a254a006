// Building the notifications and answering the target window.

#include "CYolWMAlert_Notifications.h"

#include "CYolPath.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/Window.h"

#include <algorithm>
#include <cstdio>

namespace Alert {

namespace {

// This class is registered once per process and shared by every instance.
constexpr const char16_t* kTargetClass = u"YolNotificationsTargetWindow";

// WM_CREATE stores the owning object from the creation parameters in the window's user data.
// Messages that arrive before it, or after the destructor zeroes the user data, find null and only
// reach DefWindowProc.
LRESULT TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<CYolWMAlert_Notifications*>(GetWindowLong(hwnd, GWL_USERDATA));
    if (self != nullptr && msg == WM_TIMER)
        self->OnTimer(wParam);
    else if (self != nullptr && msg == WM_COMMAND)
        self->OnCommand(static_cast<int>(LOWORD(wParam)), static_cast<std::uint32_t>(lParam));
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeTarget(CYolWMAlert_Notifications* self) {
    WNDCLASS wc;
    // A second instance finds the class already registered and reuses it.
    if (!GetClassInfo(nullptr, kTargetClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = TargetProc;
        wc.lpszClassName = kTargetClass;
        if (RegisterClass(&wc) == 0)
            return nullptr;
    }
    // A hidden popup without a parent that only receives timers and commands; `self` travels as
    // lpCreateParams. It returns null on failure, and the code here checks `target` before killing
    // timers or destroying it.
    return CreateWindowEx(0, kTargetClass, u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          nullptr, nullptr, nullptr, self);
}

std::u16string U16(const CYolString& text) { return text.ToU16(); }

}  // namespace

CYolWMAlert_Notifications::CYolWMAlert_Notifications(const UI::TYolWMPrefs& prefs,
                                                     MYolWMAlert_NotificationsHost& host,
                                                     UI::MYolWMAlert_NotificationsObserver* observer)
    : prefs(prefs), host(host), observer(observer) {
    const YOL_GUID clsid = NotificationsClassGuid;
    // Clears any notification already registered under this class and kBubbleId before new ones
    // are added.
    SHNotificationRemove(&clsid, kBubbleId);
    todayExec = CYolPath::ExecutableDir().ToU16() + u"yol";
    target = MakeTarget(this);
}

CYolWMAlert_Notifications::~CYolWMAlert_Notifications() {
    if (target != nullptr) {
        // User data is zeroed before DestroyWindow, so messages sent during destruction do not
        // reach this object.
        SetWindowLong(target, GWL_USERDATA, 0);
        DestroyWindow(target);
    }
    const YOL_GUID clsid = NotificationsClassGuid;
    // Each pending shell notification is removed by its shellId.
    for (const SNtf& n : pending)
        SHNotificationRemove(&clsid, n.shellId);
    // The LED must not go on blinking for a program that is gone.
    if (ledBlinking)
        host.BlinkLed(false);
    // Destroys each cached icon.
    for (auto& [index, icon] : icons)
        DestroyIcon(icon);
}

CYolString CYolWMAlert_Notifications::Ui(int id) const { return host.UiString(id); }

std::vector<TSmiley> CYolWMAlert_Notifications::Smileys() const {
    std::vector<TSmiley> out;
    // While the host's smileys are not ready, MessageHtml is handed an empty list. The list is
    // rebuilt on every call, with one entry per smiley index.
    if (!host.SmileysReady())
        return out;
    const int count = host.SmileyCount();
    for (int i = 0; i < count; ++i) {
        TSmiley smiley;
        smiley.path = U16(host.SmileyPath(i));
        for (const CYolString& code : host.SmileyCodes(i))
            smiley.codes.push_back(U16(code));
        out.push_back(std::move(smiley));
    }
    return out;
}

CYolString CYolWMAlert_Notifications::MessageHtml(const CYolString& text) const {
    return CYolString(MessageToHtml(U16(text), Smileys()).c_str());
}

void CYolWMAlert_Notifications::Add(SNtf ntf) {
    // The counter gives each entry a shellId unique within this object; ShowNext then decides what
    // appears.
    ntf.shellId = nextShellId++;
    pending.push_back(std::move(ntf));
    ShowNext();
}

void CYolWMAlert_Notifications::ShowIncomingMessage(int key, int icon, unsigned int contactId,
                                                    const CYolString& text) {
    Add(SNtf{key, KindMessage, contactId, icon, host.ContactName(contactId), MessageHtml(text), {}});
}

void CYolWMAlert_Notifications::KeepIncomingMessage(int key, int icon, unsigned int contactId,
                                                    const CYolString& text) {
    // Kept aside without going through ShowNext. It is posted as a mark only when HasMark says so,
    // at its index, the last one.
    SNtf ntf{key, KindMessageAside, contactId, icon, host.ContactName(contactId), MessageHtml(text), {}};
    ntf.shellId = nextShellId++;
    pending.push_back(std::move(ntf));
    if (HasMark(pending.back()))
        Post(int(pending.size()) - 1);
}

void CYolWMAlert_Notifications::ShowContactStatus(unsigned int contactId) {
    if (prefs.TurnOff || !prefs.SignOn)
        return;
    // The contact's name and account are escaped through TextToHtml before being placed in the
    // markup.
    const std::u16string body = u"<center><B>[ " + TextToHtml(U16(host.ContactName(contactId))) +
                                u" ]</B></center><center><font color=\"#000088\"><B>" + TextToHtml(U16(Ui(2))) +
                                u"</B></font></center><br><center>" +
                                TextToHtml(U16(host.ContactAccount(contactId))) + u"</center>";
    Add(SNtf{0, KindStatus, contactId, 63, Ui(240), CYolString(body.c_str()), {}});
}

void CYolWMAlert_Notifications::ShowEmail(const CYolString& text, const CYolString& address) {
    Add(SNtf{0, KindEmail, 0, 64, Ui(243), CYolString(TextToHtml(U16(text)).c_str()), address});
}

void CYolWMAlert_Notifications::ShowNewVersion(unsigned int version, bool toDownload) {
    const std::u16string body =
        TextToHtml(FormatUiText(U16(Ui(toDownload ? 237 : 238)), {CYolString(version, false).ToU16()}));
    Add(SNtf{int(version), toDownload ? KindNewVersion : KindVersionLoaded, 0, 63, Ui(242),
             CYolString(body.c_str()), {}});
}

void CYolWMAlert_Notifications::ShowMessage(const CYolString& text, bool information) {
    Add(TextNtf(text, information));
}

void CYolWMAlert_Notifications::ShowWarning(const CYolString& text) {
    SNtf warning = TextNtf(text, false);
    // Marked so that it is not shown over dialogs; DialogTimeUp brings held warnings up later.
    warning.notOverDialogs = true;
    Add(std::move(warning));
}

CYolWMAlert_Notifications::SNtf CYolWMAlert_Notifications::TextNtf(const CYolString& text, bool information) const {
    return SNtf{0, KindText, 0, information ? 63 : 68, Ui(information ? 242 : 241),
                CYolString(TextToHtml(U16(text)).c_str()), {}};
}

void CYolWMAlert_Notifications::ShowFileRequest(unsigned int contactId, const CYolString& fileName, uint64_t size) {
    char kb[64];
    // Size in KiB with one decimal: 1536 bytes gives "1.5". The file name goes into `extra` for
    // OnFileAnswer.
    std::snprintf(kb, sizeof kb, "%.1f", double(size) / 1024.0);
    const std::u16string body =
        TextToHtml(FormatUiText(U16(Ui(239)), {U16(fileName), CYolString::FromUtf8(kb).ToU16()}));
    Add(SNtf{0, KindFile, contactId, 71, host.ContactName(contactId), CYolString(body.c_str()), fileName});
}

void CYolWMAlert_Notifications::ShowAuthRequest(unsigned int contactId, const CYolString& reason) {
    // A newer request of the contact replaces the older one.
    RemoveOf(contactId, true);
    CYolString text = Ui(57);
    if (!reason.IsEmpty()) {
        text += u"\r\n";
        text += reason;
    }
    Add(SNtf{0, KindAuth, contactId, 31, host.ContactName(contactId), MessageHtml(text), {}});
}

void CYolWMAlert_Notifications::RemoveContact(unsigned int contactId) { RemoveOf(contactId, false); }

void CYolWMAlert_Notifications::RemoveAuthRequest(unsigned int contactId) { RemoveOf(contactId, true); }

// Matches every entry of the contact, or only its authorization requests when requestsOnly is set.
void CYolWMAlert_Notifications::RemoveOf(unsigned int contactId, bool requestsOnly) {
    auto goes = [&](int index) {
        const SNtf& n = pending[size_t(index)];
        return n.contactId == contactId && (!requestsOnly || n.kind == KindAuth || n.kind == KindAuthAside);
    };
    // Walking from the back keeps erasing from shifting the indices still to visit. The entry on
    // screen is skipped here and removed last through Hide, because Erase keeps onScreen pointing
    // at the same entry.
    for (int i = int(pending.size()) - 1; i >= 0; --i)
        if (i != onScreen && goes(i))
            Erase(i);
    if (onScreen >= 0 && goes(onScreen))
        Hide(true);
}

// Its mark, if it has one, goes with it.
void CYolWMAlert_Notifications::Erase(int index) {
    const YOL_GUID clsid = NotificationsClassGuid;
    const SNtf& n = pending[size_t(index)];
    // Only mark-only entries have a timer, whose id is kMarkTimers + shellId.
    if (n.markOnly && target != nullptr)
        KillTimer(target, kMarkTimers + n.shellId);
    SHNotificationRemove(&clsid, n.shellId);
    pending.erase(pending.begin() + index);
    // Example: with onScreen 3, erasing index 1 moves it to 2.
    if (onScreen > index)
        --onScreen;
}

void CYolWMAlert_Notifications::OnTimer(std::uintptr_t id) {
    // The hide and blink timers act only while an entry is on screen. Ids above kMarkTimers carry
    // a shellId, which is id - kMarkTimers.
    if (id == kHideTimer && onScreen >= 0)
        Hide(false);
    else if (id == kBlinkTimer && onScreen >= 0)
        BlinkTick();
    else if (id == kDialogTimer)
        DialogTimeUp();
    else if (id > kMarkTimers)
        MarkTimeUp(static_cast<std::uint32_t>(id - kMarkTimers));
}

// The warnings held for a dialog pop up once it has closed; with none held
// (answered from their marks) the timer stops.
void CYolWMAlert_Notifications::DialogTimeUp() {
    // Dialog-timer ticks that find held warnings wait while a dialog is still in front.
    const bool held = std::any_of(pending.begin(), pending.end(), [](const SNtf& n) { return n.heldForDialog; });
    if (!held && target != nullptr)
        KillTimer(target, kDialogTimer);
    else if (held && !host.DialogInFront())
        ShowNext();
}

// The answer is the one whose bubble the user answered: the one shown, or
// one put aside that the user opened from its mark.
void CYolWMAlert_Notifications::OnCommand(int command, std::uint32_t shellId) {
    // Other commands are ignored. The answered bubble's shellId arrives in lParam.
    if (command != LeftKey && command != RightKey && command != SingleKey)
        return;
    const auto answered =
        std::find_if(pending.begin(), pending.end(), [shellId](const SNtf& n) { return n.shellId == shellId; });
    if (answered == pending.end())
        return;
    // Copied because Hide or Erase removes the entry the iterator points at.
    const SNtf n = *answered;
    if (answered - pending.begin() == onScreen)
        Hide(true);
    else
        Erase(int(answered - pending.begin()));
    // For SingleKey or with no observer, the only action is opening the address of an email
    // answered with the left key.
    if (command == SingleKey || observer == nullptr) {
        if (command == LeftKey && n.kind == KindEmail)
            host.OpenAddress(n.extra);
        return;
    }
    // The left key means yes, the right key no.
    const bool yes = command == LeftKey;
    switch (n.kind) {
    case KindEmail:
        if (yes)
            host.OpenAddress(n.extra);
        break;
    case KindFile:
        observer->OnFileAnswer(n.contactId, n.extra, yes);
        break;
    case KindAuth:
    case KindAuthAside:
        observer->OnAuthAnswer(n.contactId, yes);
        break;
    case KindNewVersion:
    case KindVersionLoaded:
        // A yes to a version notice goes to OnUpdateAnswer, flagged as a download for
        // KindNewVersion. A no goes to OnNotificationAnswer as false.
        if (yes)
            observer->OnUpdateAnswer(n.key, n.kind == KindNewVersion);
        else
            observer->OnNotificationAnswer(n.key, false);
        break;
    default:
        observer->OnNotificationAnswer(n.key, yes);
        break;
    }
}

}  // namespace Alert
