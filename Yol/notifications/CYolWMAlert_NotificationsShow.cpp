// Which notification shows, how it shows, blinks and goes.

#include "CYolWMAlert_Notifications.h"

#include "Drawing/Gdi.h"
#include "Drawing/Icon.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/WindowPaint.h"

namespace Alert {

namespace {

// How each kind shows: its soft keys (string ids; right 0 = a single key
// with the command 1127), whether it blinks, and when it hides by itself
// (0: never).
struct KindLook {
    int left;
    int right;
    bool blinks;
    unsigned int hideMs;
};

constexpr KindLook kLooks[] = {
    /* 0 new version  */ {276, 283, true, 0},
    /* 1 downloaded   */ {276, 283, true, 0},
    /* 2 text         */ {276, 0, false, 7000},
    /* 3 file         */ {276, 283, true, 0},
    /* 4 e-mail       */ {282, 283, true, 14000},
    /* 5 status       */ {276, 0, true, 7000},
    /* 6 auth         */ {58, 59, true, 7000},
    /* 7 message      */ {282, 283, true, 7000},
    /* 8 auth aside   */ {58, 59, true, 0},
    /* 9 message aside*/ {282, 283, true, 0},
    /* 10 warning aside*/ {276, 0, false, 0},
};

bool IsMessage(int kind) { return kind == KindMessage || kind == KindMessageAside; }
bool IsAside(int kind) { return kind == KindAuthAside || kind == KindMessageAside || kind == KindWarningAside; }
int AsideOf(int kind) {
    switch (kind) {
    case KindAuth: return KindAuthAside;
    case KindText: return KindWarningAside;
    default: return KindMessageAside;
    }
}

}  // namespace

void CYolWMAlert_Notifications::ShowNext() {
    WeighDialogs();
    // Held back, one that is not to pop up would keep every later one
    // waiting out a bubble's time it never shows.
    for (int i = 0; i < int(pending.size()); ++i)
        if (Waits(i) && !PopsUp(pending[size_t(i)].kind))
            ToArea(i);
    if (onScreen >= 0) {
        // One put aside gives way so the list is weighed again.
        if (IsAside(pending[size_t(onScreen)].kind))
            Hide(false);
        return;
    }
    int best = -1;
    for (int i = 0; i < int(pending.size()); ++i)
        if (!pending[size_t(i)].markOnly && (best < 0 || pending[size_t(i)].kind < pending[size_t(best)].kind))
            best = i;
    if (best >= 0)
        Show(best);
}

void CYolWMAlert_Notifications::WeighDialogs() {
    const YOL_GUID clsid = NotificationsClassGuid;
    const bool dialog = host.DialogInFront();
    bool held = false;
    for (int i = 0; i < int(pending.size()); ++i) {
        SNtf& n = pending[size_t(i)];
        if (n.heldForDialog && !dialog) {
            // Its mark goes: the bubble it pops up in brings its own.
            n.heldForDialog = false;
            n.markOnly = false;
            SHNotificationRemove(&clsid, n.shellId);
        } else if (n.notOverDialogs && dialog && Waits(i)) {
            n.heldForDialog = true;
            n.markOnly = true;
            Post(i);
        }
        held = held || n.heldForDialog;
    }
    if (target == nullptr)
        return;
    if (held)
        SetTimer(target, kDialogTimer, kDialogCheckMs, nullptr);
    else
        KillTimer(target, kDialogTimer);
}

bool CYolWMAlert_Notifications::Waits(int index) const {
    const SNtf& n = pending[size_t(index)];
    return index != onScreen && !IsAside(n.kind) && !n.markOnly;
}

bool CYolWMAlert_Notifications::HasMark(const SNtf& ntf) const { return !(IsMessage(ntf.kind) && prefs.TurnOff); }

// A text the user asked for (a search found nobody) has had its answer;
// a warning of what happened on its own waits to be seen.
bool CYolWMAlert_Notifications::HasAsideKind(const SNtf& ntf) {
    return ntf.kind == KindAuth || ntf.kind == KindMessage || (ntf.kind == KindText && ntf.notOverDialogs);
}

// A request, message or warning is put aside as its bubble's time would
// have left it; anything else has no such place and keeps its mark for the time its
// bubble would have shown.
void CYolWMAlert_Notifications::ToArea(int index) {
    SNtf& n = pending[size_t(index)];
    if (HasAsideKind(n)) {
        n.kind = AsideOf(n.kind);
        if (HasMark(n))
            Post(index);
        return;
    }
    n.markOnly = true;
    Post(index);
    if (kLooks[n.kind].hideMs != 0 && target != nullptr)
        SetTimer(target, kMarkTimers + n.shellId, kLooks[n.kind].hideMs, nullptr);
}

void CYolWMAlert_Notifications::MarkTimeUp(std::uint32_t shellId) {
    for (int i = 0; i < int(pending.size()); ++i)
        if (pending[size_t(i)].shellId == shellId && pending[size_t(i)].markOnly) {
            Erase(i);
            return;
        }
}

bool CYolWMAlert_Notifications::PopsUp(int kind) const {
    if (!prefs.ShowMsg || IsAside(kind))
        return kind == KindNewVersion || kind == KindVersionLoaded || kind == KindFile;
    if (kind != KindMessage)
        return true;
    int status = 0;
    if (prefs.DontShowIfOccupied && host.GetGlobalStatus(status) && (status == 12 || status == 13))
        return false;
    return !(prefs.DontShowIfActive && host.IsProgramActive());
}

// One put aside is shown again in its mark, which it kept.
void CYolWMAlert_Notifications::Show(int index) {
    onScreen = index;
    const SNtf& n = pending[size_t(index)];
    const KindLook& look = kLooks[n.kind];
    if (HasMark(n) && !Post(index))
        RestoreIcon(n);
    if (look.blinks && target != nullptr) {
        blinkPhase = 1;
        SetTimer(target, kBlinkTimer, kBlinkMs, nullptr);
    }
    if (look.hideMs != 0 && target != nullptr)
        SetTimer(target, kHideTimer, look.hideMs, nullptr);
}

void CYolWMAlert_Notifications::SetKeys(SHNOTIFICATIONDATA& data, int kind, CYolString (&titles)[2]) const {
    const KindLook& look = kLooks[kind];
    titles[0] = Ui(look.left);
    titles[1] = look.right != 0 ? Ui(look.right) : CYolString();
    data.rgskn[0].pszTitle = titles[0].c_str();
    data.rgskn[0].skc.wpCmd = look.right != 0 ? LeftKey : SingleKey;
    data.rgskn[0].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_STAYOPEN;
    if (look.right != 0) {
        data.rgskn[1].pszTitle = titles[1].c_str();
        data.rgskn[1].skc.wpCmd = RightKey;
        data.rgskn[1].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_STAYOPEN;
    }
}

bool CYolWMAlert_Notifications::Post(int index) {
    const SNtf& n = pending[size_t(index)];
    CYolString keyTitles[2];
    SHNOTIFICATIONDATA data;
    data.dwID = n.shellId;
    data.npPriority = SHNP_INFORM;
    data.csDuration = SHN_DURATION_FOREVER;
    data.hicon = Icon(n.icon);
    data.grfFlags = SHNF_SILENT | (!n.markOnly && PopsUp(n.kind) ? 0 : SHNF_STRAIGHTTOTRAY);
    data.clsid = NotificationsClassGuid;
    data.hwndSink = target;
    data.pszHTML = n.body.c_str();
    data.pszTitle = n.title.c_str();
    SetKeys(data, n.kind, keyTitles);
    data.pszTodaySK = u"Yol";
    data.pszTodayExec = todayExec.c_str();
    return SHNotificationAdd(&data) == SHN_OK;
}

// A bubble shown again from its mark shows the keys the shell keeps for
// it, so they follow the language; one the shell does not hold is labelled
// when it is posted.
void CYolWMAlert_Notifications::Relabel() {
    for (const SNtf& n : pending) {
        CYolString keyTitles[2];
        SHNOTIFICATIONDATA data;
        data.dwID = n.shellId;
        data.clsid = NotificationsClassGuid;
        SetKeys(data, n.kind, keyTitles);
        SHNotificationUpdate(SHNUM_SOFTKEYS, &data);
    }
}

// A blink may have left the mark empty.
void CYolWMAlert_Notifications::RestoreIcon(const SNtf& ntf) {
    const YOL_GUID clsid = NotificationsClassGuid;
    SHNOTIFICATIONDATA data;
    if (SHNotificationGetData(&clsid, ntf.shellId, &data) != SHN_OK)
        return;
    data.hicon = Icon(ntf.icon);
    SHNotificationUpdate(SHNUM_ICON, &data);
}

// What is put aside keeps a mark in the area: its bubble goes there, and
// one already aside that gives way stays there, no longer blinking.
void CYolWMAlert_Notifications::Hide(bool answered) {
    if (onScreen < 0)
        return;
    SNtf& n = pending[size_t(onScreen)];
    if (target != nullptr) {
        KillTimer(target, kHideTimer);
        KillTimer(target, kBlinkTimer);
    }
    if ((n.kind >= KindAuth) && prefs.UseBlinking && ledBlinking) {
        host.BlinkLed(false);
        ledBlinking = false;
    }
    const bool marked = HasMark(n);
    const int index = onScreen;
    onScreen = -1;
    if (answered || (!IsAside(n.kind) && !HasAsideKind(n))) {
        Erase(index);
    } else if (!IsAside(n.kind)) {
        n.kind = AsideOf(n.kind);
        if (marked) {
            const YOL_GUID clsid = NotificationsClassGuid;
            SHNotificationRemove(&clsid, n.shellId);
            Post(index);
        }
    } else if (marked) {
        RestoreIcon(n);
    }
    ShowNext();
}

void CYolWMAlert_Notifications::BlinkTick() {
    const SNtf& n = pending[size_t(onScreen)];
    if (!prefs.TurnOff && !prefs.DontBlinking) {
        const YOL_GUID clsid = NotificationsClassGuid;
        SHNOTIFICATIONDATA data;
        if (SHNotificationGetData(&clsid, n.shellId, &data) == SHN_OK) {
            data.hicon = Icon(blinkPhase == 1 ? -1 : n.icon);
            SHNotificationUpdate(SHNUM_ICON, &data);
        }
        blinkPhase = blinkPhase == 1 ? 0 : 1;
    }
    if (prefs.UseBlinking && !ledBlinking && n.kind >= KindAuth) {
        host.BlinkLed(true);
        ledBlinking = true;
    }
}

// A skin picture as a bubble icon: drawn on black, black transparent.
HICON CYolWMAlert_Notifications::Icon(int index) {
    if (const auto found = icons.find(index); found != icons.end())
        return found->second;
    HDC screen = GetDC(nullptr);
    const int width = (GetDeviceCaps(screen, LOGPIXELSX) + 3) * 16 / 96;
    const int height = (GetDeviceCaps(screen, LOGPIXELSY) + 3) * 16 / 96;
    HDC dc = CreateCompatibleDC(screen);
    HDC maskDc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, width, height);
    HBITMAP mask = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldColour = SelectObject(dc, colour);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (index >= 0)
        host.DrawSkinImage(index, dc, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(maskDc, x, y, (GetPixel(dc, x, y) & 0xFFFFFF) == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    SelectObject(dc, oldColour);
    SelectObject(maskDc, oldMask);
    DeleteDC(dc);
    DeleteDC(maskDc);
    ICONINFO info;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    icons[index] = icon;
    return icon;
}

}  // namespace Alert
