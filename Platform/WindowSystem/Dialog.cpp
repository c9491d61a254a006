// Making dialogs from templates, the modal loop and the default dialog
// handling.

#include "Dialog.h"

#include "DialogImpl.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellScreen.h"
#include "WindowFocus.h"
#include "WindowGeometry.h"
#include "WindowPaint.h"

using namespace Platform;

namespace {

// Every window that MakeDialog creates has this class, so all of their messages pass through
// DialogWndProc.
constexpr const char16_t* kDialogClass = u"YolPlatformDialog";

// Messages whose answer is the dialog procedure's own value rather than
// DWL_MSGRESULT.
bool AnswersDirectly(UINT msg)
{
    // For these messages the procedure's return value is itself the answer: a brush for the
    // control-colour messages, and for WM_INITDIALOG whether MakeDialog should focus the proposed
    // control. Any other handled message answers DWL_MSGRESULT.
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // lpCreateParams points at MakeDialog's local shared_ptr, which lives only during
    // CreateWindowEx. Copying it into the window here, before later messages, is what lets
    // FindDialog see the dialog's data.
    if (msg == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        auto* data = static_cast<std::shared_ptr<DialogData>*>(cs->lpCreateParams);
        WindowLock lock;
        if (Window* w = WindowManager::Get().Live(hwnd))
            w->dialog = *data;
        return 0;
    }
    // Layout messages are consumed before the dialog procedure sees them, and they answer 0.
    if (LayoutMessage(hwnd, msg, wParam, lParam))
        return 0;
    std::shared_ptr<DialogData> d = FindDialog(hwnd);
    DLGPROC proc = nullptr;
    if (d) {
        // The procedure pointer is read under the lock, but the procedure is called after the lock
        // is released.
        WindowLock lock;
        proc = d->proc;
    }
    if (proc) {
        const INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        // A zero answer means not handled, so the message falls through to DefDlgProc. When proc
        // is set, d is never null.
        if (handled) {
            if (AnswersDirectly(msg))
                return handled;
            WindowLock lock;
            // This is the value the procedure stored with SetWindowLong(DWL_MSGRESULT), which goes
            // through DialogSetLong.
            return d->msgResult;
        }
    }
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

bool EnsureDialogClass()
{
    return EnsureClass(kDialogClass, DialogWndProc);
}

// Horizontal values are quarters of base.cx and vertical values are eighths of base.cy. Width and
// height are converted on their own and then added to the converted corner.
RECT ToPixels(int x, int y, int cx, int cy, SIZE base)
{
    const int left = DialogUnitsToPixels(x, base.cx, 4);
    const int top = DialogUnitsToPixels(y, base.cy, 8);
    return RECT{left, top, left + DialogUnitsToPixels(cx, base.cx, 4), top + DialogUnitsToPixels(cy, base.cy, 8)};
}

HFONT MakeDialogFont(const std::u16string& face, int pointSize)
{
    LOGFONTW lf;
    // The +36 rounds to the nearest pixel, and the negative height follows the LOGFONT convention
    // of giving character height. For example, 8 pt at 96 dpi gives (768 + 36) / 72 = 11, so the
    // height is -11.
    lf.lfHeight = -((pointSize * GetScreen().dpiY + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    const std::u16string name = face.empty() ? u"MS Shell Dlg" : face;
    name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HWND MakeDialog(HINSTANCE module, int templateId, HWND parent, DLGPROC proc, LPARAM param, bool modal)
{
    DialogTemplate t;
    // The answer is null when the template is missing or the dialog class cannot be registered.
    if (!FindDialogTemplate(module, templateId, &t) || !EnsureDialogClass())
        return nullptr;
    // The data is shared by the window (from WM_CREATE on) and by every FindDialog caller. It
    // therefore outlives the window, which lets DialogBoxParam read the result after destruction.
    auto data = std::make_shared<DialogData>();
    data->proc = proc;
    data->modal = modal;
    data->baseUnits = DialogBaseUnits(t.fontFace.empty() ? nullptr : t.fontFace.c_str(), t.pointSize);
    data->font = MakeDialogFont(t.fontFace, t.pointSize);

    const bool child = (t.style & WS_CHILD) != 0;
    RECT r = ToPixels(t.x, t.y, t.cx, t.cy, data->baseUnits);
    // With a border, the window grows by two pixels in each direction.
    if (t.style & WS_BORDER) {
        r.right += 2;
        r.bottom += 2;
    }
    // A child dialog's coordinates are already relative to its parent's client area. Only a
    // top-level dialog is shifted to screen coordinates.
    if (!child && parent) {
        // A top-level dialog's position counts from its owner's client area.
        POINT origin{0, 0};
        ClientToScreen(GetTopLevelWindow(parent), &origin);
        OffsetRect(&r, origin.x, origin.y);
    }
    // WS_EX_CONTROLPARENT on a DS_CONTROL dialog lets tab navigation descend into it from an
    // enclosing dialog.
    const std::uint32_t exStyle = t.exStyle | ((t.style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    // WS_VISIBLE is stripped so nothing shows before the controls exist and WM_INITDIALOG has run.
    const HWND dialog =
        CreateWindowEx(exStyle, kDialogClass, t.caption.c_str(), t.style & ~WS_VISIBLE, r.left, r.top,
                       r.right - r.left, r.bottom - r.top, parent, nullptr, module, &data);
    if (!dialog)
        return nullptr;

    HWND firstTabStop = nullptr;
    for (const DialogItemTemplate& item : t.items) {
        const RECT ir = ToPixels(item.x, item.y, item.cx, item.cy, data->baseUnits);
        // For a child window, the menu argument carries the control id. If any control fails, the
        // whole dialog is destroyed and the answer is null.
        const HWND control =
            CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, ir.left,
                           ir.top, ir.right - ir.left, ir.bottom - ir.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), module, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
        // The font belongs to DialogData and is deleted only when the last reference to the data
        // goes.
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), 0);
        AddLaidItem(*data, control);
        // The first enabled tab stop in template order is proposed for focus. When there is none,
        // GetNextDlgTabItem picks one, and it also checks visibility.
        if (!firstTabStop && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED))
            firstTabStop = control;
    }
    if (!firstTabStop)
        firstTabStop = GetNextDlgTabItem(dialog, nullptr, false);

    // A non-zero answer accepts the proposed focus. The IsWindow check covers a procedure that
    // destroyed that control during WM_INITDIALOG.
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), param) && firstTabStop &&
        IsWindow(firstTabStop))
        SetFocus(firstTabStop);
    // The procedure may have destroyed the whole dialog during WM_INITDIALOG.
    if (!IsWindow(dialog))
        return nullptr;
    StartLayout(dialog);
    // A dialog already ended during WM_INITDIALOG stays hidden. Modal dialogs are shown by
    // DialogBoxParam instead.
    if ((t.style & WS_VISIBLE) && !modal && !data->ended)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

// Whatever ends the modal loop (EndDialog, WM_QUIT, an error), the owner is
// enabled again before the dialog goes, so that it takes the activation
// back.
class ModalScope {
public:
    ModalScope(HWND dialog, HWND owner) : dialog(dialog), owner(owner)
    {
        // The owner is re-enabled only if this scope disabled it. An owner that is already
        // disabled, for example under an outer modal dialog, therefore stays disabled afterwards.
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, false);
            disabledOwner = true;
        }
    }
    ~ModalScope()
    {
        if (disabledOwner)
            EnableWindow(owner, true);
        DestroyWindow(dialog);
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    HWND dialog;
    HWND owner;
    bool disabledOwner = false;
};

// Where the keys go when the dialog gets them with none of its controls
// remembered: its first control that takes them, or the first of them in
// view when its page scrolls.
HWND FirstKeys(HWND dialog)
{
    return KeysOnOpening(dialog, GetNextDlgTabItem(dialog, nullptr, false));
}

// EndDialog writes the ended flag under the same lock.
bool Ended(const std::shared_ptr<DialogData>& d)
{
    WindowLock lock;
    return d->ended;
}

} // namespace

namespace Platform {

// This may run after the window is gone, when the last FindDialog holder lets go.
DialogData::~DialogData()
{
    if (font)
        DeleteObject(font);
}

bool DialogGetLong(const Window& w, int index, LONG_PTR* value)
{
    // The answer is false for windows without dialog data and for indexes other than the three
    // DWL_* words.
    if (!w.dialog)
        return false;
    switch (index) {
    case DWL_MSGRESULT:
        *value = w.dialog->msgResult;
        return true;
    case DWL_DLGPROC:
        *value = reinterpret_cast<LONG_PTR>(w.dialog->proc);
        return true;
    case DWL_USER:
        *value = w.dialog->user;
        return true;
    default:
        return false;
    }
}

bool DialogSetLong(Window& w, int index, LONG_PTR value, LONG_PTR* previous)
{
    LONG_PTR old = 0;
    // The index is validated through DialogGetLong first, so the default branch handles only
    // DWL_USER.
    if (!DialogGetLong(w, index, &old))
        return false;
    *previous = old;
    switch (index) {
    case DWL_MSGRESULT:
        w.dialog->msgResult = value;
        break;
    case DWL_DLGPROC:
        w.dialog->proc = reinterpret_cast<DLGPROC>(value);
        break;
    default:
        w.dialog->user = value;
        break;
    }
    return true;
}

std::shared_ptr<DialogData> FindDialog(HWND hwnd)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    // The answer is null for windows that are gone and for windows that are not dialogs.
    return w ? w->dialog : nullptr;
}

} // namespace Platform

HWND CreateDialogParam(HINSTANCE module, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    return MakeDialog(module, templateId, parent, proc, param, false);
}

INT_PTR DialogBoxParam(HINSTANCE module, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    const HWND dialog = MakeDialog(module, templateId, parent, proc, param, true);
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    // When MakeDialog failed, there is no dialog data to find, so the answer is -1.
    if (!d)
        return -1;
    {
        // The inner block ends the scope before the result is read. The owner is re-enabled and
        // the dialog destroyed, while d keeps the result readable.
        ModalScope scope(dialog, parent ? GetTopLevelWindow(parent) : nullptr);
        // A dialog ended during WM_INITDIALOG is never shown and never enters the loop.
        if (!Ended(d)) {
            ShowWindow(dialog, SW_SHOW);
            MSG msg;
            // A dialog destroyed without EndDialog also ends the loop, and the answer is then 0.
            while (!Ended(d) && IsWindow(dialog)) {
                // GetMessage answers 0 for WM_QUIT. Its exit code is posted again so the outer
                // message loop also stops.
                if (GetMessage(&msg, nullptr, 0, 0) == 0) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    EndDialog(dialog, 0);
                    break;
                }
                if (!IsDialogMessage(dialog, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                }
            }
        }
    }
    WindowLock lock;
    // The answer is 0 when the window went away without EndDialog.
    return d->ended ? d->result : 0;
}

bool EndDialog(HWND dialog, INT_PTR result)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d)
        return false;
    bool modal;
    {
        WindowLock lock;
        d->ended = true;
        d->result = result;
        modal = d->modal;
    }
    // A modeless dialog is hidden but not destroyed, and it is found again by its handle.
    if (!modal)
        ShowWindow(dialog, SW_HIDE);
    // Wake the modal loop, which may be waiting for a message.
    PostMessage(dialog, WM_NULL, 0, 0);
    return true;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        // WM_CTLCOLORDLG is sent through the dialog's own procedure, so that procedure can choose
        // the background brush. A null answer falls back to the window colour.
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC hdc = reinterpret_cast<HDC>(wParam);
        // By default controls draw system window text on the system window colour, matching the
        // dialog background.
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE: {
        // Posted: a dialog procedure that ends the dialog on WM_CLOSE itself
        // is done before the cancel command would come.
        const HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // A disabled Cancel button makes closing do nothing. When there is no Cancel control,
        // IDCANCEL is still sent, with a null lParam.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // A non-zero lParam means wParam is the target control. Otherwise a non-zero wParam steps
        // backward and zero steps forward from the focused control.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_SETFOCUS: {
        std::shared_ptr<DialogData> d = FindDialog(dialog);
        HWND saved = nullptr;
        if (d) {
            WindowLock lock;
            saved = d->savedFocus;
        }
        // The remembered control is used only while it is still a child. Otherwise focus goes to
        // FirstKeys.
        HWND target = (saved && IsChild(dialog, saved)) ? saved : FirstKeys(dialog);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_ACTIVATE: {
        std::shared_ptr<DialogData> d = FindDialog(dialog);
        if (!d)
            return 0;
        // On deactivation the focused child is remembered so that a later activation or
        // WM_SETFOCUS can restore it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (IsChild(dialog, focus)) {
                WindowLock lock;
                d->savedFocus = focus;
            }
            return 0;
        }
        // Focus that is already inside the dialog, for example set during WM_INITDIALOG, is left
        // where it is.
        if (IsChild(dialog, GetFocus()))
            return 0;
        HWND saved;
        {
            WindowLock lock;
            saved = d->savedFocus;
        }
        HWND target = (saved && IsChild(dialog, saved)) ? saved : FirstKeys(dialog);
        // A dialog without controls to focus takes the keys itself.
        SetFocus(target ? target : dialog);
        return 0;
    }
    default:
        return DefWindowProc(dialog, msg, wParam, lParam);
    }
}
