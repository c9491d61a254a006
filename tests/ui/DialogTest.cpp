// Dialogs from templates: layout in dialog units, the modal loop, ending,
// keyboard navigation and a screenshot of a laid-out dialog.

#include "WindowTestSupport.h"

#include "WindowSystem/Dialog.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellMenuBar.h"
#include "TestSupport.h"
#include "WindowSystem/WindowKeys.h"

using namespace ui_test;

namespace {

Platform::Module g_module{"dialog-test"};

// Two small controls of the test's own, made by class name from templates.
LRESULT TestStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Keeps the font handle from WM_SETFONT in GWL_USERDATA so that WM_PAINT can select it; the
    // first test reads that slot back as nonzero to learn that the dialog handed its font to the
    // control.
    switch (msg) {
    case WM_SETFONT:
        SetWindowLong(hwnd, GWL_USERDATA, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HWND parent = GetParent(hwnd);
        // The background brush comes from the parent through WM_CTLCOLORSTATIC, so the label's
        // fill is whatever the dialog answers, and the screenshot test counts only pixels that
        // differ from COLOR_WINDOW as ink.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
        FillRect(hdc, &client, brush);
        HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(GetWindowLong(hwnd, GWL_USERDATA)));
        // Room for 64 characters; the count GetWindowText returns is passed straight to DrawText.
        char16_t text[64];
        const int n = GetWindowText(hwnd, text, 64);
        SetBkMode(hdc, TRANSPARENT);
        DrawText(hdc, text, n, &client, DT_LEFT | DT_NOPREFIX);
        SelectObject(hdc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Marks the label as a static for the dialog's keyboard handling; it has no WS_TABSTOP in the
    // form either, so Tab passes over it.
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Remembers the keys it got; with GWL_ID 99 it keeps every key for itself.
std::vector<WPARAM> g_fieldKeys;
LRESULT TestFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE:
        // Control ID 99 asks for every key, so the dialog hands Tab, arrows and Enter to it
        // instead of navigating; any other field asks only for characters, and those keys stay
        // with the dialog.
        return GetDlgCtrlID(hwnd) == 99 ? DLGC_WANTALLKEYS : DLGC_WANTCHARS;
    case WM_KEYDOWN:
        // Every key that reaches a field lands in g_fieldKeys, which SetUp clears; tests compare
        // it to learn which keys the dialog let through.
        g_fieldKeys.push_back(wParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        // White inside with a one-pixel black frame: the screenshot test expects black at the
        // field's corner and white three pixels in.
        FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

class Dialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Both classes are registered by name before any template is used, because a template
        // names its controls' classes; a name with no class makes no dialog.
        for (auto [name, proc] : {std::pair{u"UiTestStatic", &TestStaticProc}, std::pair{u"UiTestField", &TestFieldProc}}) {
            WNDCLASS wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = name;
            RegisterClass(&wc);
        }
        g_fieldKeys.clear();

        // A form: a label, two fields and a disabled third, in dialog units.
        DialogTemplate form;
        // With DS_SETFONT the font face and point size count, and every control's pixel rectangle
        // follows from that font's base units.
        form.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
        form.x = 10;
        form.y = 10;
        form.cx = 120;
        form.cy = 80;
        form.fontFace = u"MS Shell Dlg";
        form.pointSize = 8;
        // The label 100 has no tab stop, 101 opens a group and 103 is disabled, so Tab can only
        // cycle between 101 and 102.
        form.items = {
            {u"UiTestStatic", 100, 4, 4, 60, 10, WS_VISIBLE, u"Name:"},
            {u"UiTestField", 101, 4, 16, 100, 12, WS_VISIBLE | WS_TABSTOP | WS_GROUP, u""},
            {u"UiTestField", 102, 4, 32, 100, 12, WS_VISIBLE | WS_TABSTOP, u""},
            {u"UiTestField", 103, 4, 48, 100, 12, WS_VISIBLE | WS_TABSTOP | WS_DISABLED, u""},
        };
        RegisterDialogTemplate(&g_module, 1, form);
    }

    void TearDown() override {
        UnregisterDialogTemplate(&g_module, 1);
        WindowTest::TearDown();
    }

    // Remembers what the dialog procedure saw.
    struct Seen {
        // The dialog's creation parameter, which every test passes as the address of this same
        // Seen.
        LPARAM initParam = 0;
        // The control that WM_INITDIALOG's wParam proposes for the focus.
        HWND initFocus = nullptr;
        std::vector<int> commands;
        // Sampled at each WM_COMMAND, so it shows whether the owner was disabled while the last
        // command arrived.
        bool ownerEnabled = true;
        HWND owner = nullptr;
        INT_PTR endOn = 0; // command that ends the dialog with its id
        // Makes the procedure call EndDialog with 5 while still inside WM_INITDIALOG.
        bool endInInit = false;
    };

    static INT_PTR FormProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            // Stores the Seen pointer in DWL_USER for later messages; the null check below covers
            // any message that reads the slot before anything is stored.
            SetWindowLong(dlg, DWL_USER, lParam);
            auto* seen = reinterpret_cast<Seen*>(lParam);
            seen->initParam = lParam;
            seen->initFocus = reinterpret_cast<HWND>(wParam);
            if (seen->endInInit)
                EndDialog(dlg, 5);
            // Returning 1 lets the dialog give the focus to the control named in wParam, which the
            // focus test expects to be 101.
            return 1;
        }
        auto* seen = reinterpret_cast<Seen*>(GetWindowLong(dlg, DWL_USER));
        if (seen && msg == WM_COMMAND) {
            // Commands are kept in order, so the modal test can see Enter arrive as IDOK before
            // Escape as IDCANCEL.
            seen->commands.push_back(static_cast<int>(LOWORD(wParam)));
            seen->ownerEnabled = IsWindowEnabled(seen->owner);
            // Only the command equal to endOn ends the dialog, with that ID as its result; every
            // other command is recorded and the dialog goes on.
            if (static_cast<INT_PTR>(LOWORD(wParam)) == seen->endOn)
                EndDialog(dlg, LOWORD(wParam));
            return 1;
        }
        return 0;
    }
};

TEST_F(Dialogs, ControlsAreLaidOutInDialogUnitsOfTheDialogFont) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(dlg, nullptr);
    const SIZE base = Platform::DialogBaseUnits(u"MS Shell Dlg", 8);
    EXPECT_GT(base.cx, 4);
    EXPECT_GT(base.cy, 8);
    // Rounds dialog units to pixels, horizontal units being base.cx / 4 and vertical ones base.cy
    // / 8; with base.cx 6, x 4 gives (24 + 2) / 4 = 6, and with base.cy 13, y 32 gives (416 + 4) /
    // 8 = 52.
    auto px = [](int du, int unit, int per) { return (du * unit + per / 2) / per; };

    RECT field;
    GetWindowRect(GetDlgItem(dlg, 102), &field);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(field.left - origin.x, px(4, base.cx, 4));
    EXPECT_EQ(field.top - origin.y, px(32, base.cy, 8));
    // The width is expected as the right edge minus the left edge, each rounded on its own, not
    // 100 units rounded once.
    EXPECT_EQ(field.right - field.left, px(104, base.cx, 4) - px(4, base.cx, 4));
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, px(120, base.cx, 4));
    EXPECT_EQ(client.bottom, px(80, base.cy, 8));

    // A rectangle of edges in dialog units, 4,32 to 104,44, which is field 102's template
    // rectangle.
    RECT mapped{4, 32, 104, 44};
    MapDialogRect(dlg, &mapped);
    EXPECT_EQ(mapped.left, field.left - origin.x);
    EXPECT_EQ(mapped.bottom, field.bottom - origin.y);
    EXPECT_NE(GetWindowLong(GetDlgItem(dlg, 100), GWL_USERDATA), 0) << "controls get the dialog font";
}

TEST_F(Dialogs, InitDialogGetsTheParameterAndTheFirstTabStopGetsTheFocus) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.initParam, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.initFocus, GetDlgItem(dlg, 101));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    EXPECT_TRUE(IsWindowVisible(dlg));
}

TEST_F(Dialogs, ModalDialogRunsUntilEndDialogWithItsOwnerDisabled) {
    Recorder ownerRec;
    Seen seen;
    seen.owner = Make(ownerRec);
    seen.endOn = IDCANCEL;
    // Queued before the call, since DialogBoxParam returns only when the dialog ends; its loop
    // then reads Enter and Escape in that order.
    Platform::InjectKey(VK_RETURN);
    Platform::InjectKey(VK_ESCAPE);
    const INT_PTR result = DialogBoxParam(&g_module, 1, seen.owner, &FormProc, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.commands, (std::vector<int>{IDOK, IDCANCEL})) << "Enter gives IDOK, Escape IDCANCEL";
    EXPECT_FALSE(seen.ownerEnabled);
    // After the loop the owner is enabled again and has the activation back.
    EXPECT_TRUE(IsWindowEnabled(seen.owner));
    EXPECT_EQ(GetActiveWindow(), seen.owner);
}

// A dialog of the list may run while a window the list owns shows over the
// list (a chat whose menu opened the contact's details, which the list
// owns): once it ends, that window in front has the activation, its own
// soft keys and the control that had the keys, not the list behind it.
TEST_F(Dialogs, AModalDialogHandsTheKeysBackToTheWindowInFrontOfItsOwner) {
    // Soft key resource 7 with two commands, shared by the list and the chat, so each window gets
    // a bar of its own.
    RegisterMenuBarResource(&g_module, 7, {{40002, u"L"}, {40004, u"R"}});
    const auto withBar = [](HWND window) {
        SHMENUBARINFO bar;
        bar.hwndParent = window;
        bar.nToolBarId = 7;
        bar.hInstRes = &g_module;
        EXPECT_TRUE(SHCreateMenuBar(&bar));
        return bar.hwndMB;
    };
    Recorder listRec;
    const HWND list = Make(listRec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600});
    withBar(list);
    Seen chatSeen;
    // The chat is modeless and owned by the list, and it shows in front of it with the keys on
    // field 102.
    const HWND chat = CreateDialogParam(&g_module, 1, list, &FormProc, reinterpret_cast<LPARAM>(&chatSeen));
    ASSERT_NE(chat, nullptr);
    const HWND chatBar = withBar(chat);
    const HWND editor = GetDlgItem(chat, 102);
    SetFocus(editor);
    ASSERT_EQ(GetActiveWindow(), chat);

    Seen seen;
    seen.owner = list;
    seen.endOn = IDCANCEL;
    Platform::InjectKey(VK_ESCAPE);
    // The modal dialog is owned by the list, not by the chat in front of it.
    ASSERT_EQ(DialogBoxParam(&g_module, 1, list, &FormProc, reinterpret_cast<LPARAM>(&seen)), IDCANCEL);
    EXPECT_EQ(GetActiveWindow(), chat);
    EXPECT_EQ(Platform::ShownMenuBar(), chatBar);
    EXPECT_EQ(GetFocus(), editor);

    // Hidden, the chat hands all of it to the list again.
    ShowWindow(chat, SW_HIDE);
    // Once the chat is hidden, the activation falls back to the list.
    EXPECT_EQ(GetActiveWindow(), list);
    DestroyWindow(chat);
}

// A modal dialog run by a window of the dialog it disables (the chat's
// smilies button, still holding the stylus from its press, opening the
// smiley picker): the taps go to the dialog, not to that window; and once
// the dialog ends, the one under it has the keys where they were.
TEST_F(Dialogs, AModalDialogTakesTheStylusAndGivesTheKeysBackWhereTheyWere) {
    Seen chatSeen;
    const HWND chat = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&chatSeen));
    ASSERT_NE(chat, nullptr);
    const HWND editor = GetDlgItem(chat, 102);
    SetFocus(editor);
    Recorder pressed;
    const HWND button = Make(pressed, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, chat);
    // The button holds the capture as if the stylus were still pressed on it when the dialog
    // opens.
    SetCapture(button);

    Seen seen;
    seen.owner = chat;
    seen.endOn = IDCANCEL;
    // The dialog comes from the same template, so it lies over the chat.
    RECT place{};
    GetWindowRect(chat, &place);
    // The tap is aimed at the chat's center; the modal dialog, made from the same template at the
    // same place, covers that point.
    Platform::InjectTap(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    Platform::InjectKey(VK_ESCAPE);
    ASSERT_EQ(DialogBoxParam(&g_module, 1, chat, &FormProc, reinterpret_cast<LPARAM>(&seen)), IDCANCEL);
    // Losing the capture exactly once shows that the modal dialog took it from the button.
    EXPECT_EQ(pressed.Count(WM_CAPTURECHANGED), 1);
    EXPECT_EQ(pressed.Count(WM_LBUTTONDOWN) + pressed.Count(WM_LBUTTONUP), 0) << "the tap went to the dialog";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), chat);
    EXPECT_EQ(GetFocus(), editor);
}

TEST_F(Dialogs, EndingInsideInitDialogReturnsWithoutALoop) {
    Seen seen;
    seen.endInInit = true;
    EXPECT_EQ(DialogBoxParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen)), 5);
}

TEST_F(Dialogs, QuitInsideTheModalLoopEndsItAndReachesTheOuterLoop) {
    Seen seen;
    PostQuitMessage(3);
    EXPECT_EQ(DialogBoxParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen)), 0);
    MSG m;
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Dialogs, ModalLoopWithNothingToComeFailsAndCleansUp) {
    // With a 20 ms idle limit and nothing queued, the modal loop throws Platform::NoMessageError
    // instead of waiting; the test then checks that the owner is enabled again and the dialog
    // destroyed.
    Platform::DefaultHeadlessBackend().SetIdleLimit(std::chrono::milliseconds(20));
    Recorder ownerRec;
    Seen seen;
    seen.owner = Make(ownerRec);
    EXPECT_THROW(DialogBoxParam(&g_module, 1, seen.owner, &FormProc, reinterpret_cast<LPARAM>(&seen)),
                 Platform::NoMessageError);
    EXPECT_TRUE(IsWindowEnabled(seen.owner));
    // The owner is the first window again, so no dialog is left above it.
    EXPECT_EQ(GetWindow(seen.owner, GW_HWNDFIRST), seen.owner) << "the dialog is gone";
}

TEST_F(Dialogs, TemplateWithAnUnknownControlClassMakesNoDialog) {
    DialogTemplate broken;
    broken.style = WS_POPUP;
    broken.items = {{u"NoSuchControl", 1, 0, 0, 10, 10, WS_VISIBLE, u""}};
    RegisterDialogTemplate(&g_module, 2, broken);
    Seen seen;
    EXPECT_EQ(CreateDialogParam(&g_module, 2, nullptr, &FormProc, 0), nullptr);
    // -1 is the modal failure result, both for a template whose control cannot be made and for an
    // ID with no template.
    EXPECT_EQ(DialogBoxParam(&g_module, 2, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen)), -1);
    EXPECT_EQ(DialogBoxParam(&g_module, 77, nullptr, &FormProc, 0), -1) << "no such template";
    UnregisterDialogTemplate(&g_module, 2);
}

TEST_F(Dialogs, TabAndArrowsMoveBetweenUsableControls) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    const HWND first = GetDlgItem(dlg, 101);
    const HWND second = GetDlgItem(dlg, 102);
    struct Step {
        unsigned key;
        bool shift;
        HWND expected;
    };
    const Step steps[] = {
        {VK_TAB, false, second},   // to the next tab stop
        {VK_TAB, false, first},    // the disabled one is skipped, and it wraps
        {VK_TAB, true, second},    // Shift+Tab goes back, wrapping
        {VK_UP, false, first},     // arrows move inside the group
        {VK_DOWN, false, second},
    };
    // Each key goes through the dialog's own key handling, not straight to the control.
    for (const Step& s : steps) {
        ui_test::DialogLoopKey(dlg, s.key, s.shift);
        EXPECT_EQ(GetFocus(), s.expected) << "key " << s.key;
    }
    // The only key a field may see is VK_SHIFT, from the Shift+Tab step; any other key would mean
    // that navigation reached a control.
    for (WPARAM key : g_fieldKeys)
        EXPECT_EQ(key, VK_SHIFT) << "navigation keys do not reach the controls";
}

TEST_F(Dialogs, ControlThatWantsAllKeysKeepsThem) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 100;
    t.cy = 50;
    t.items = {{u"UiTestField", 99, 0, 0, 50, 12, WS_VISIBLE | WS_TABSTOP, u""},
               {u"UiTestField", 98, 0, 20, 50, 12, WS_VISIBLE | WS_TABSTOP, u""}};
    RegisterDialogTemplate(&g_module, 3, t);
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 3, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 99));
    for (unsigned key : {VK_TAB, VK_DOWN, VK_RETURN})
        Platform::InjectKey(key);
    MSG m;
    // Queued messages go only through IsDialogMessage, so a key that it did not hand to the
    // control is never seen.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        IsDialogMessage(dlg, &m);
    EXPECT_EQ(g_fieldKeys, (std::vector<WPARAM>{VK_TAB, VK_DOWN, VK_RETURN}));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 99));
    // Enter stayed with control 99, so no IDOK command reached the procedure.
    EXPECT_TRUE(seen.commands.empty());
    UnregisterDialogTemplate(&g_module, 3);
}

TEST_F(Dialogs, NextControlMessageMovesTheFocus) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    // wParam 0 moves to the next tab stop, 1 to the previous; with lParam 1, wParam is the control
    // to focus.
    SendMessage(dlg, WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
    SendMessage(dlg, WM_NEXTDLGCTL, 1, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 102)), 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
}

TEST_F(Dialogs, ChildDialogsWithDsControlJoinTheParentsNavigation) {
    DialogTemplate pane;
    // DS_CONTROL lets the pane's field join the parent's tab order: after 102 comes 201, and after
    // 201 the order wraps to 101, past the disabled 103.
    pane.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    pane.cx = 60;
    pane.cy = 30;
    pane.items = {{u"UiTestField", 201, 0, 0, 50, 12, WS_VISIBLE | WS_TABSTOP, u""}};
    RegisterDialogTemplate(&g_module, 4, pane);
    Seen seen, paneSeen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    HWND child = CreateDialogParam(&g_module, 4, dlg, &FormProc, reinterpret_cast<LPARAM>(&paneSeen));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), dlg);
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 102), false), GetDlgItem(child, 201));
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(child, 201), false), GetDlgItem(dlg, 101));
    UnregisterDialogTemplate(&g_module, 4);
}

TEST_F(Dialogs, ModelessEndDialogHidesTheDialog) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    // EndDialog on a modeless dialog hides it but keeps the window alive.
    EXPECT_TRUE(EndDialog(dlg, 1));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(IsWindowVisible(dlg));
}

TEST_F(Dialogs, LaidOutDialogLooksRightOnScreen) {
    Seen seen;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    SetDlgItemText(dlg, 100, u"Name:");
    // Pumping lets the dialog and its controls paint before the window is saved as a picture.
    Platform::PumpMessages();
    TempFolder dir;
    const std::string path = dir.PathOf("dialog.png");
    ASSERT_TRUE(Platform::SaveWindowPng(dlg, path.c_str()));
    cairo_surface_t* picture = Platform::LoadSurfacePng(path.c_str());
    ASSERT_NE(picture, nullptr);

    // Converts a control's position to coordinates relative to the dialog window's top left, the
    // origin used for the saved picture.
    auto local = [&](HWND control, int dx, int dy) {
        RECT r;
        GetWindowRect(control, &r);
        RECT d;
        GetWindowRect(dlg, &d);
        return POINT{r.left - d.left + dx, r.top - d.top + dy};
    };
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    RECT client;
    GetClientRect(dlg, &client);
    // Two pixels in from the client's bottom right corner, clear of every control, so the pixel
    // must be the plain background.
    EXPECT_EQ(Platform::GetSurfacePixel(picture, client.right - 2, client.bottom - 2), background);
    // The field's frame and inside.
    const POINT frame = local(GetDlgItem(dlg, 101), 0, 0);
    EXPECT_EQ(Platform::GetSurfacePixel(picture, frame.x, frame.y), RGB(0, 0, 0));
    const POINT inside = local(GetDlgItem(dlg, 101), 3, 3);
    EXPECT_EQ(Platform::GetSurfacePixel(picture, inside.x, inside.y), RGB(255, 255, 255));
    // The label's text leaves dark pixels in its rectangle.
    RECT label;
    GetClientRect(GetDlgItem(dlg, 100), &label);
    const POINT at = local(GetDlgItem(dlg, 100), 0, 0);
    // Any pixel that differs from the background counts; more than 10 is taken as text drawn in
    // the label.
    int dark = 0;
    for (int y = 0; y < label.bottom; ++y)
        for (int x = 0; x < label.right; ++x)
            dark += Platform::GetSurfacePixel(picture, at.x + x, at.y + y) != background ? 1 : 0;
    EXPECT_GT(dark, 10);
    Platform::ReleaseSurface(picture);
}

} // namespace

namespace {

TEST_F(Dialogs, CloseAsksForCancelAfterwards) {
    Seen seen;
    seen.endOn = IDCANCEL;
    HWND dlg = CreateDialogParam(&g_module, 1, nullptr, &FormProc, reinterpret_cast<LPARAM>(&seen));
    SendMessage(dlg, WM_CLOSE, 0, 0);
    // A sent WM_CLOSE gives no command at once; IDCANCEL arrives only when the queue is pumped.
    EXPECT_TRUE(seen.commands.empty()) << "posted, not sent";
    Platform::PumpMessages();
    EXPECT_EQ(seen.commands, (std::vector<int>{IDCANCEL}));
}

} // namespace
