#pragma once
// Inside dialogs: the state a dialog window carries. Guarded by the window
// lock.

#include "Dialog.h"
#include "WindowImpl.h"

#include <string>
#include <vector>

namespace Platform {

// One control of a dialog's page: where the layout wants it, in the
// template's place (x as the template has it, before narrowing; y in
// content coordinates, the client area's while the page is not scrolled),
// and where it last put it, in client coordinates, to tell its own moves
// from the dialog's.
struct LaidItem {
    HWND hwnd = nullptr;
    int left = 0;
    int right = 0;
    int top = 0;
    int height = 0;
    RECT placed{};
    // What its text needs (WM_GETTEXTHEIGHT), for the text, width and font
    // it was measured with.
    int need = 0;
    std::u16string measuredText;
    int measuredWidth = -1;
    HGDIOBJ measuredFont = nullptr;
};

// How the layout narrows a template wider than its page: x becomes
// x * num / den.
struct Across {
    int num = 1;
    int den = 1;
    int To(int x) const { return static_cast<int>(static_cast<long long>(x) * num / den); }
    int Back(int x) const { return static_cast<int>(static_cast<long long>(x) * den / num); }
};

// The layout every dialog made from a template gets (DialogLayout.cpp): a
// template wider than its page narrows to it, a label whose text needs more
// lines than its control has gets them, what lies below it moves down, and
// a page taller than its client area scrolls.
// Only the thread that owns the dialog touches it, without the lock.
struct DialogLayoutState {
    std::vector<LaidItem> items;
    // From the end of WM_INITDIALOG on.
    bool active = false;
    // Laying out now: moves and size changes it makes itself are its own.
    bool busy = false;
    // The template asked for a scroll bar: the dialog scrolls itself.
    bool ownBar = false;
    bool scrolls = false;
    int content = 0;
    int pos = 0;
    Across across;
    // Room kept below the last control, and one step of the scroll bar's
    // arrows.
    int margin = 0;
    int line = 0;
    // A drag of the pen on the page's own background.
    bool penDown = false;
    bool dragging = false;
    int penY = 0;
    int penPos = 0;
};

struct DialogData {
    DLGPROC proc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    SIZE baseUnits;
    HFONT font = nullptr;
    // The control that had the focus when the dialog was deactivated.
    HWND savedFocus = nullptr;
    DialogLayoutState layout;

    ~DialogData();
};

// The dialog words of GetWindowLong / SetWindowLong; false for a window that
// is no dialog. Window lock held.
bool DialogGetLong(const Window& w, int index, LONG_PTR* value);
bool DialogSetLong(Window& w, int index, LONG_PTR value, LONG_PTR* previous);

// Dialog units to pixels, rounded to the nearest: `unit` pixels make `per`
// dialog units (4 across, 8 down).
int DialogUnitsToPixels(int du, int unit, int per);

// The dialog's state, or null.
std::shared_ptr<DialogData> FindDialog(HWND hwnd);

// The layout (DialogLayout.cpp). A control of the template, where it was
// made, before WM_INITDIALOG.
void AddLaidItem(DialogData& d, HWND control);
// Starts laying out: from the end of WM_INITDIALOG on, every change below
// lays the dialog out again.
void StartLayout(HWND dialog);
// The control to get the keys when a page opens: `proposed`, unless its
// page scrolls and it lies out of view while another control that takes
// the keys shows; then the first of those.
HWND KeysOnOpening(HWND dialog, HWND proposed);
void LayOutDialog(HWND dialog);
// A window's text changed (DefWindowProc's WM_SETTEXT).
void TextChanged(HWND hwnd);
// A window moved, changed its size or showed or hid (SetWindowPos).
void PlaceChanged(HWND hwnd, UINT flags);
// The keys went to `hwnd` (SetFocus): every scrolling dialog it lies in
// brings it into view.
void FocusChanged(HWND hwnd);
// The scrolling dialog's own bar and the pen dragging its page, before its
// procedure sees them; true when the message is handled.
bool LayoutMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace Platform
