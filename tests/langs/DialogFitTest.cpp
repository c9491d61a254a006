// Every dialog and page the program shows, opened the way the program opens
// it, in English and in Russian (the packs the build makes), on the
// handheld's screen at 192 dpi and on the small screen at 96 dpi, each
// upright and turned: every label's text, measured with the label's own
// font and wrapping, fits its control, no text runs under another control,
// and every control lies within its page or within what the page scrolls
// to. One run names every fault it finds. A picture of every page lands in
// gallery/fit/ of the build for a person to look at.

#include "AppTestSupport.h"
#include "CContactList.h"
#include "CProtocolsManagerImpl.h"
#include "CYolProgramFindUserHost.h"
#include "CYolProgramMessageWindows.h"
#include "CYolProgramPrefsHost.h"
#include "CYolWMCL_AddContactDlg.h"
#include "CYolWMCL_NewGroupDlg.h"
#include "CYolWMUI_AboutDlg.h"
#include "CYolWMUI_AccountSettingsDlg.h"
#include "CYolWMUI_AlertsDlg.h"
#include "CYolWMUI_ColorDlg.h"
#include "CYolWMUI_DetailsDlg.h"
#include "CYolWMUI_FileDlg.h"
#include "CYolWMUI_FileLoadDlg.h"
#include "CYolWMUI_FindUserDlg.h"
#include "CYolWMUI_FontDlg.h"
#include "CYolWMUI_InputBaseAccountDlg.h"
#include "CYolWMUI_MoveContactDlg.h"
#include "CYolWMUI_PaletteDlg.h"
#include "CYolWMUI_PrefsDlg.h"
#include "CYolWMUI_SelectLangDlg.h"
#include "CYolWMUI_TabDlg.h"
#include "CYolWMUI_Tools.h"
#include "CYolWMUI_XStatusDlg.h"
#include "CoreServices.h"
#include "JabberProtocolInfo.h"
#include "UiHelpers.h"
#include "YolGuids.h"
#include "ZemPlugin.h"

#include "Backends/Backend.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlScrollBar.h"
#include "Controls/ControlStatic.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellMenuBar.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowPaint.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>

namespace dialog_fit {

using namespace AppTest;
namespace fs = std::filesystem;

// A screen in pixels and its dpi, which SetUp gives Platform::SetScreen for both axes.
struct FitScreen {
    const char* name;
    int width;
    int height;
    int dpi;
};

// Two sizes, each upright and turned: 480 by 640 at 192 dpi and 240 by 320 at 96 dpi.
constexpr FitScreen kFitScreens[] = {
    {"portrait", 480, 640, 192},
    {"landscape", 640, 480, 192},
    {"small-portrait", 240, 320, 96},
    {"small-landscape", 320, 240, 96},
};

struct FitLanguage {
    const char* name;
    const char16_t* pref;
};

// `name` names the test and its gallery folder; `pref` is what the preferences' Lang is set to.
constexpr FitLanguage kFitLanguages[] = {{"English", u"English"}, {"Russian", u"Russian"}};

std::string Utf8(const std::u16string& text) { return CYolString(text.c_str()).ToUtf8(); }

std::u16string WindowTextOf(HWND window) {
    CYolString text;
    GetWindowTextString(window, text);
    return text.ToU16();
}

// Lowercases ASCII only, so class names compare whatever case they were registered in;
// GetClassName cuts a name to 63 characters to fit the buffer.
std::u16string ClassOf(HWND window) {
    char16_t name[64] = {};
    GetClassName(window, name, 64);
    std::u16string lower(name);
    for (char16_t& c : lower)
        c = c < 128 ? static_cast<char16_t>(std::tolower(c)) : c;
    return lower;
}

// Windows of this class inside a page are pages of their own and are checked as such, not as
// controls.
bool IsDialogWindow(HWND window) { return ClassOf(window) == u"yolplatformdialog"; }

// The window's rectangle in `page`'s client coordinates.
RECT RectIn(HWND page, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    // Both corners go through ScreenToClient, so the rectangle is moved into the page's
    // coordinates but never clipped to it.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(page, &corners[0]);
    ScreenToClient(page, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// What DrawText fills with the control's text in the control's font.
RECT Measure(HWND control, const std::u16string& text, int width, UINT format) {
    // WM_GETFONT answers null for a control drawing in the system font, hence the stock GUI font
    // then.
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    // With DT_CALCRECT, DrawText wraps within the given width and sets right and bottom to what
    // the text fills; a negative width counts as 0.
    RECT r{0, 0, std::max(0, width), 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r;
}

// Paints what waits to be painted, children too.
void PaintAll(HWND window) {
    // The parent is painted before its children so theirs lies on top, as on screen.
    UpdateWindow(window);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        PaintAll(child);
}

// Every character but ASCII letters, digits and '-' becomes '-': "a b#1" gives "a-b-1".
std::string FileName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '-';
    return name;
}

// Looks at dialogs and pages and notes every fault.
class FitCheck {
public:
    // create_directories makes the missing parents too and does nothing if the folder is there.
    explicit FitCheck(std::string gallery) : gallery(std::move(gallery)) { fs::create_directories(this->gallery); }

    // Each fault reads "where: what"; they gather over the whole run so one test names them all.
    std::vector<std::string> faults;
    // Every page checked, inner pages included; the test wants more than 100.
    int pages = 0;

    void Fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

    // A dialog in front: each of its pages (a tabbed dialog's, one by one
    // as the user turns to it), with a picture of each.
    void Dialog(HWND dialog, const std::string& name) {
        // A null or destroyed handle counts as one fault and no page.
        if (dialog == nullptr || !IsWindow(dialog)) {
            Fault(name, "did not open");
            return;
        }
        // Messages the dialog posted itself while opening are handled first, so its layout is
        // final before it is measured.
        Platform::PumpMessages();
        const Platform::ScreenInfo screen = Platform::GetScreen();
        RECT frame{};
        GetWindowRect(dialog, &frame);
        // The frame is in screen coordinates, so any edge below 0 or past the screen's size is off
        // screen.
        if (frame.left < 0 || frame.top < 0 || frame.right > screen.width || frame.bottom > screen.height)
            Fault(name, "the dialog reaches past the screen");
        // GWL_USERDATA holds the dialog's object; the cast tells a tabbed dialog from a plain one,
        // and a tabbed dialog without tabs is checked as one plain page.
        auto* object = reinterpret_cast<UI::CYolWMUI_WndBase*>(GetWindowLong(dialog, GWL_USERDATA));
        auto* tabs = dynamic_cast<UI::CYolWMUI_TabDlg*>(object);
        if (tabs == nullptr || tabs->TabCount() == 0) {
            Page(dialog, name);
            Picture(dialog, name);
            return;
        }
        for (int i = 0; i < tabs->TabCount(); ++i) {
            const int id = tabs->TabIdAt(i);
            // Selecting the tab and pumping lays its page out before it is looked at; the page's
            // name carries index and caption, its picture's name only the index.
            tabs->SelectTab(id);
            Platform::PumpMessages();
            const std::string page = name + " #" + std::to_string(i) + " \"" + tabs->GetTab(id)->caption.ToUtf8() + "\"";
            Page(tabs->GetTab(id)->pan->Handle(), page);
            Picture(dialog, name + "-" + std::to_string(i));
        }
    }

    // One page: a dialog window and the controls it holds.
    void Page(HWND page, const std::string& where) {
        ++pages;
        RECT client{};
        GetClientRect(page, &client);
        SCROLLINFO bar;
        bar.fMask = SIF_ALL;
        // The page counts as scrolling only while its bar is shown; then `pos` is how far it has
        // scrolled and `reach` the height of all it scrolls through.
        const bool scrolls = IsScrollBarShown(page) && GetScrollInfo(page, SB_VERT, &bar);
        const int pos = scrolls ? bar.nPos : 0;
        // Example: a page 300 high whose bar has nMax 799 reaches 800; unscrolled, the reach is
        // the client height.
        const int reach = scrolls ? std::max(bar.nMax + 1, static_cast<int>(client.bottom)) : client.bottom;
        struct Shown {
            HWND window;
            RECT place;
            RECT ink;
            std::string name;
        };
        std::vector<Shown> shown;
        for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            // Only the control's own visible flag is read, so a control hidden by hand is skipped.
            if (!(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE))
                continue;
            // An inner page is checked in its own coordinates and left out of `shown`, so overlaps
            // are looked for only among controls of one page; IsWindowVisible also asks its
            // parents.
            if (IsDialogWindow(child)) {
                if (IsWindowVisible(child))
                    Page(child, where + " / inner page");
                continue;
            }
            Shown s{child, RectIn(page, child), {}, {}};
            // Moving by the scroll position puts every place in the coordinates of the whole
            // scrolled content: scrolled by 200, a control at -150 stands at 50.
            OffsetRect(&s.place, 0, pos);
            const std::u16string text = WindowTextOf(child);
            std::ostringstream name;
            name << "control " << GetDlgCtrlID(child) << " (" << Utf8(ClassOf(child)) << ")";
            if (!text.empty())
                name << " \"" << Utf8(text) << "\"";
            s.name = name.str();
            s.ink = Label(child, text, s.place, where + ": " + s.name);
            // Sideways nothing scrolls, so the right edge must lie within the client width, while
            // the bottom may reach as far as the page scrolls.
            if (s.place.top < 0 || s.place.bottom > reach || s.place.left < 0 || s.place.right > client.right) {
                std::ostringstream what;
                what << s.name << " lies outside what the page shows: " << s.place.left << "," << s.place.top
                     << " - " << s.place.right << "," << s.place.bottom << " of " << client.right << " x " << reach
                     << (scrolls ? " (scrolling)" : "");
                Fault(where, what.str());
            }
            shown.push_back(s);
        }
        // Each label's drawn text is tested against every other control's place; a pair where both
        // draw text can be reported once from each side.
        for (const Shown& label : shown) {
            if (IsRectEmpty(&label.ink))
                continue;
            for (const Shown& other : shown) {
                RECT common;
                // Group boxes are passed over because they enclose the controls they group, and
                // empty statics because they show no text to cover.
                if (&other == &label || IsGroupBox(other.window) || EmptyStatic(other.window) ||
                    !IntersectRect(&common, &label.ink, &other.place))
                    continue;
                Fault(where, "the text of " + label.name + " runs under " + other.name);
            }
        }
    }

    // The dialog and its menu bar are painted before the backend composes the whole screen into
    // the picture, so the picture shows the page as the user sees it.
    void Picture(HWND dialog, const std::string& name) {
        PaintAll(dialog);
        PaintAll(Platform::GetMenuBar(dialog));
        const std::string path = gallery + "/" + FileName(name) + ".png";
        if (cairo_surface_write_to_png(Platform::CurrentBackend().Compose(), path.c_str()) != CAIRO_STATUS_SUCCESS)
            Fault(name, "no picture");
    }

private:
    static bool IsGroupBox(HWND window) {
        return ClassOf(window) == u"button" && (GetWindowLong(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    }
    static bool EmptyStatic(HWND window) { return ClassOf(window) == u"static" && WindowTextOf(window).empty(); }

    // Checks a label's text against its control; answers where the text is
    // drawn (page coordinates), empty for a control that is no label.
    RECT Label(HWND control, const std::u16string& text, const RECT& place, const std::string& where) {
        // No text means nothing drawn, so the control is no label for the overlap check.
        if (text.empty())
            return RECT{};
        const std::u16string cls = ClassOf(control);
        const auto style = static_cast<std::uint32_t>(GetWindowLong(control, GWL_STYLE));
        RECT client{};
        GetClientRect(control, &client);
        int left = 0;
        int width = client.right;
        bool wraps = false;
        UINT format = 0;
        // Only the text kinds of static are labels; any other static kind answers empty.
        if (cls == u"static") {
            const std::uint32_t type = style & SS_TYPEMASK;
            if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP)
                return RECT{};
            // A static with SS_CENTERIMAGE shows one line centred upright, so it is measured
            // unwrapped.
            wraps = type != SS_LEFTNOWORDWRAP && !(style & SS_CENTERIMAGE);
            format = (style & SS_NOPREFIX) ? UINT{DT_NOPREFIX} : UINT{0};
        } else if (cls == u"button") {
            const std::uint32_t type = style & BS_TYPEMASK;
            const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                             type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
            if (type == BS_GROUPBOX)
                return RECT{};
            // Check boxes and radio buttons draw a box before their text and wrap it; push buttons
            // and push-like boxes keep the whole width on one line.
            if (box && !(style & BS_PUSHLIKE)) {
                // The box and a gap stand before the text.
                left = std::min<int>(client.bottom, Platform::ScaleY(13)) + Platform::ScaleX(4);
                width = client.right - left;
                wraps = true;
            }
        } else {
            return RECT{};
        }
        const RECT ink = Measure(control, text, width, format | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
        std::ostringstream what;
        // A wrapping label fails only on height, and is checked on width only when its height
        // fits; a single line fails on width.
        if (wraps && ink.bottom > client.bottom)
            what << "needs " << ink.bottom << " px of height, has " << client.bottom;
        else if (ink.right > width)
            what << "needs " << ink.right << " px of width, has " << width;
        if (!what.str().empty())
            faults.push_back(where + " " + what.str());
        // The drawn rectangle is clipped to the control's client size, so overlap is judged only
        // on text inside the control.
        RECT drawn{place.left + left, place.top, place.left + left + std::min<int>(ink.right, width),
                   place.top + std::min<int>(ink.bottom, client.bottom)};
        // Centred and right-aligned lines stand within the control too.
        drawn.right = std::min(drawn.right, static_cast<int>(place.right));
        return drawn;
    }

    // Folder the pictures are written to, made when the check is.
    std::string gallery;
};

// The program on one screen in one language, with an account of every
// network and flavour, each with a contact in a group.
class DialogFit : public AppFixture, public ::testing::WithParamInterface<std::tuple<FitLanguage, FitScreen>> {
protected:
    // The build's language packs, skins and three plug-ins are linked into the test's folder so
    // the program finds them where it looks.
    void PrepareFolder() override {
        const fs::path build(YOL_PROGRAM_FOLDER);
        fs::create_directory_symlink(build / "Langs", PathOf("Langs"));
        fs::create_directory_symlink(build / "Skins", PathOf("Skins"));
        for (const char* plugin : {"Jabber", "Ruv", "Zem"})
            fs::create_directory_symlink(build / "Protos" / plugin, PathOf(std::string("Protos/") + plugin));
    }

    // The screen is set before Start so the program lays out for it from the first window; Start
    // may fail fatally, and then nothing more is set up.
    void SetUp() override {
        AppFixture::SetUp();
        const FitScreen& screen = std::get<1>(GetParam());
        Platform::SetScreen(screen.width, screen.height, screen.dpi, screen.dpi);
        windows = std::make_unique<UI::CYolProgramMessageWindows>(ports);
        Start(windows.get());
        if (HasFatalFailure())
            return;
        host.SetMessageWindows(windows.get());
        model = static_cast<CL::CContactList*>(services.GetService(ContactListGuid));
        ASSERT_NE(model, nullptr);
        // Ruv, Zem, then every Jabber flavour by kind: the order kAccountNames names them in.
        std::vector<YOL_GUID> protocols{RuvProtocolGuid, ZemProtocolGuid};
        for (int kind = 0; kind < kJabberKindCount; ++kind)
            protocols.push_back(*GetJabberFlavour(kind).protocol);
        for (const YOL_GUID& protocol : protocols) {
            const unsigned int account = Core::g_protocolsManager->AddAccount(protocol);
            ASSERT_NE(account, 0u);
            accounts.push_back(account);
            // Each account gets its own group and one contact aliased Anna, so accounts[i],
            // groups[i] and contacts[i] belong together.
            const unsigned int group = model->AddGroup(account);
            const unsigned int contact = model->AddContact(account, group);
            ASSERT_NE(contact, 0u);
            model->SetItemString(contact, CYolString(u"CL Alias"), CYolString(u"Anna"));
            groups.push_back(group);
            contacts.push_back(contact);
        }
        // The helper window is handed this fixture through lpCreateParams; the kLook messages
        // posted to it are dispatched by whichever dialog loop is running.
        WNDCLASS wc;
        wc.lpfnWndProc = &DialogFit::HelperProc;
        wc.lpszClassName = kHelperClass;
        RegisterClass(&wc);
        helper = CreateWindowEx(0, kHelperClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
        ASSERT_NE(helper, nullptr);
    }

    // The helper goes first so no late kLook reaches a fixture half torn down; the transfers
    // window and its host are dropped before the program and its message windows.
    void TearDown() override {
        if (helper != nullptr)
            DestroyWindow(helper);
        UI::CYolWMUI_FileLoadDlg::Destroy();
        UI::CYolWMUI_FileLoadDlg::SetHost(nullptr);
        app.reset();
        windows.reset();
        AppFixture::TearDown();
    }

    // The language the program is told to use, as the preferences tell it;
    // true once every plug-in took it too.
    bool ChooseLanguage(const FitLanguage& language) {
        // Setting Lang does nothing alone: each observer is told of the change, and the posted
        // messages that follow are pumped.
        app->Prefs().Lang = CYolString(language.pref);
        CYolArray<UI::MYolWMUI_PrefsChangeObserver*> observers = Observers();
        for (int i = 0; i < observers.Count(); ++i)
            observers[i]->OnPrefsChanged(21);
        Platform::PumpMessages();
        // English captions are plain ASCII, so the wait below could not tell when English took;
        // English returns at once.
        if (std::u16string_view(language.pref) == u"English")
            return true;
        // The plug-ins switch on their accounts' threads: each account's
        // first page shows the pack's caption once its plug-in did.
        for (unsigned int account : accounts) {
            UI::CYolWMUI_AccountSettingsDlg dialog(account, host);
            if (!dialog.CreateModeless(app->GetWindow()))
                return false;
            // A Russian caption holds bytes at or above 0x80 in UTF-8, so the first page's caption
            // turning non-ASCII shows the plug-in switched; the dialog is destroyed either way.
            const bool switched = PumpUntil([&] {
                const std::string caption = dialog.GetTab(dialog.TabIdAt(0))->caption.ToUtf8();
                return std::any_of(caption.begin(), caption.end(), [](char c) { return (c & 0x80) != 0; });
            });
            DestroyWindow(dialog.Handle());
            if (!switched)
                return false;
        }
        return true;
    }

    // Tools, message windows and the program itself, the same list the preferences dialog is run
    // with.
    CYolArray<UI::MYolWMUI_PrefsChangeObserver*> Observers() {
        CYolArray<UI::MYolWMUI_PrefsChangeObserver*> observers;
        observers.Add(app->Tools());
        observers.Add(windows->PrefsObserver());
        observers.Add(app.get());
        return observers;
    }

    // A dialog the program opens without a loop of its own: looked at,
    // then closed.
    void Modeless(UI::CYolWMUI_SettingsControllerDlg& dialog, const std::string& name) {
        // The window is destroyed here; the dialog object is destroyed by its caller's scope
        // after.
        if (!dialog.CreateModeless(app->GetWindow())) {
            check->Fault(name, "did not open");
            return;
        }
        Platform::PumpMessages();
        check->Dialog(dialog.Handle(), name);
        DestroyWindow(dialog.Handle());
    }

    // A dialog the program runs in a loop of its own: `open` runs it as the
    // program does; while its loop runs, `look` gets the dialog in front,
    // which is then cancelled. A look may open further dialogs.
    void Modal(const std::string& name, const std::function<void()>& open,
               const std::function<void(HWND)>& look = nullptr) {
        // The look is pushed and a kLook posted before `open`, so the dialog's own loop dispatches
        // it while the dialog is in front; HelperProc pops the look and ends the dialog, and
        // `open` returns.
        const size_t depth = looks.size();
        looks.push_back([this, name, look](HWND front) {
            check->Dialog(front, name);
            if (look)
                look(front);
        });
        PostMessage(helper, kLook, 0, 0);
        open();
        // A look still waiting means no loop ran to dispatch it: it is dropped so an outer look is
        // not taken for it, and the dialog is reported as not opened.
        if (looks.size() > depth) {
            looks.resize(depth);
            check->Fault(name, "did not open");
        }
    }

    // Clicks a push button of a page, as the user does.
    static void Click(HWND page, int id) { SendMessage(GetDlgItem(page, id), BM_CLICK, 0, 0); }

    static UI::CYolWMUI_TabDlg* TabsOf(HWND dialog) {
        return dynamic_cast<UI::CYolWMUI_TabDlg*>(
            reinterpret_cast<UI::CYolWMUI_WndBase*>(GetWindowLong(dialog, GWL_USERDATA)));
    }
    // Null for a plain dialog or an index past the tab count.
    static HWND PageOf(HWND dialog, int index) {
        UI::CYolWMUI_TabDlg* tabs = TabsOf(dialog);
        return tabs != nullptr && index < tabs->TabCount() ? tabs->GetTab(tabs->TabIdAt(index))->pan->Handle()
                                                           : nullptr;
    }

    void WalkEverything();

    // Messages before WM_CREATE find no fixture stored and go to DefWindowProc.
    static LRESULT HelperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_CREATE) {
            SetWindowLong(hwnd, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams));
            return 0;
        }
        auto* self = reinterpret_cast<DialogFit*>(GetWindowLong(hwnd, GWL_USERDATA));
        if (msg != kLook || self == nullptr || self->looks.empty())
            return DefWindowProc(hwnd, msg, wParam, lParam);
        // Looks pop from the back, so the innermost Modal's look runs first; a look may push
        // further looks of its own.
        auto look = std::move(self->looks.back());
        self->looks.pop_back();
        // What the dialog posted itself while it opened comes first.
        Platform::PumpMessages();
        const HWND front = GetActiveWindow();
        // The main window in front means nothing opened: the look gets null and the check reports
        // it.
        look(front != self->app->GetWindow() ? front : nullptr);
        // Ending with 2 cancels the dialog, so nothing the walk showed is saved.
        if (front != nullptr && front != self->app->GetWindow())
            EndDialog(front, 2);
        return 0;
    }

    // A private message number for the helper window only.
    static constexpr UINT kLook = WM_USER + 91;
    static constexpr const char16_t* kHelperClass = u"DialogFitHelper";

    std::unique_ptr<UI::CYolProgramMessageWindows> windows;
    UI::CYolProgramPrefsHost host{nullptr};
    UI::CYolProgramFindUserHost findHost{nullptr};
    CL::CContactList* model = nullptr;
    std::vector<unsigned int> accounts;
    std::vector<unsigned int> groups;
    std::vector<unsigned int> contacts;
    HWND helper = nullptr;
    // Pending looks, innermost last.
    std::vector<std::function<void(HWND)>> looks;
    // Made by the test before the walk, one per language and screen.
    std::unique_ptr<FitCheck> check;
};

// One name per account in the order SetUp adds them: Ruv, Zem, then the Jabber flavours by kind.
const char* const kAccountNames[] = {"ruv", "zem", "yol", "xmpp", "yandex", "google-talk", "live-journal", "vkontakte"};

void DialogFit::WalkEverything() {
    const HWND main = app->GetWindow();

    // Preferences, and what its pages open.
    Modal(
        "preferences",
        [&] { UI::CYolWMUI_PrefsDlg::Run(app->Prefs(), Observers(), 0, host, main); },
        [&](HWND prefs) {
            // Page indexes of the preferences dialog whose buttons open further dialogs; each of
            // those opens inside the preferences' own loop.
            constexpr int kGeneral = 0, kList = 1, kAlert = 3, kInterface = 4;
            Modal("message-window-settings", [&] { Click(PageOf(prefs, kGeneral), 1019); });
            Modal("about", [&] { Click(PageOf(prefs, kGeneral), 1020); });
            Modal("font", [&] { Click(PageOf(prefs, kList), 1187); });
            Modal("alerts", [&] { Click(PageOf(prefs, kAlert), 1019); });
            Modal("colour-scheme", [&] { Click(PageOf(prefs, kInterface), 1019); });
        });
    Modal("alert-settings", [&] {
        // Settings for the first alert in the preferences.
        UI::CYolWMUI_AlertsDlg::CAlertSetsDlg dialog(app->Prefs().Alerts[0], host);
        dialog.DoModal(main);
    });
    Modal("colour", [&] {
        UI::CYolWMUI_ColorDlg dialog(RGB(0x20, 0x60, 0xA0));
        dialog.DoModal(main);
    });
    Modal("palette", [&] {
        UI::CYolWMUI_ColorDlg::CPaletteDlg dialog;
        dialog.DoModal(main);
    });

    // Each account's settings, own details, a contact's details and the
    // search, from its plug-in.
    for (size_t i = 0; i < accounts.size(); ++i) {
        const std::string name = kAccountNames[i];
        {
            // Each dialog object lives in its own braces, so one is gone before the next of the
            // same account opens.
            UI::CYolWMUI_AccountSettingsDlg dialog(accounts[i], host);
            Modeless(dialog, name + "-settings");
        }
        {
            UI::CYolWMUI_UserDetailsDlg dialog(&services, accounts[i]);
            Modeless(dialog, name + "-own-details");
        }
        {
            UI::CYolWMUI_ContactDetailsDlg dialog(&services, contacts[i]);
            Modeless(dialog, name + "-contact-details");
        }
        {
            UI::CYolWMUI_FindUserDlg dialog(&services, findHost, accounts[i]);
            Modeless(dialog, name + "-find-user");
        }
    }

    // The program's other dialogs.
    Modal("base-account", [&] {
        UI::CYolWMUI_InputBaseAccountDlg dialog;
        dialog.DoModal(main);
    });
    Modal("extended-status", [&] {
        UI::CYolWMUI_XStatusDlg dialog;
        dialog.DoModal(main);
    });
    Modal("language", [&] {
        UI::CYolWMUI_SelectLangDlg dialog;
        dialog.DoModal(main);
    });
    Modal("move-contact", [&] {
        unsigned int chosen = 0;
        UI::CYolWMUI_MoveContactDlg::Run(main, model, contacts[0], chosen);
    });
    Modal("add-contact", [&] {
        CYolArray<unsigned int> offered;
        offered.Add(groups[0]);
        CL_UI::CYolWMCL_AddContactDlg dialog(*model, accounts[0], groups[0], std::move(offered), CYolString(),
                                             CYolString());
        dialog.Run(main);
    });
    Modal("new-group", [&] {
        CYolString name;
        UI_CL::CYolWMCL_NewGroupDlg::Ask(main, 0, name);
    });
    Modal("contact-name", [&] {
        CYolString name(u"Anna");
        UI_CL::CYolWMCL_NewGroupDlg::Ask(main, UI_CL::CYolWMCL_NewGroupDlg::kContactNameMode, name);
    });
    Modal("file-browser", [&] {
        UI::CYolWMUI_FileDlg dialog(u"*.*;", true, CYolString());
        dialog.DoModal(main);
    });
    // The history window runs a loop of its own, so Modal can look at it.
    Modal("history", [&] { windows->ShowHistory(contacts[0]); });

    // The file transfers window, with one transfer.
    Protocols::FTProgress transfer;
    transfer.contactId = contacts[0];
    transfer.fileName = CYolString(u"/home/anna/holiday-photos-2024.zip");
    transfer.state = 1;
    transfer.totalSize = 4000000;
    transfer.doneSize = 1200000;
    // The event adds the transfer before Show makes the window; Instance answers null if no window
    // was made, which the check reports.
    UI::CYolWMUI_FileLoadDlg::HandleTransferEvent(transfer);
    UI::CYolWMUI_FileLoadDlg::Show(true);
    UI::CYolWMUI_FileLoadDlg* transfers = UI::CYolWMUI_FileLoadDlg::Instance();
    check->Dialog(transfers != nullptr ? transfers->Handle() : nullptr, "file-transfers");
    // The same transfer failed, with the longest reason a connection gives.
    transfer.state = 4;
    transfer.text = CYolString(u"rendezvous.proxy.example.org:5190: SOCKS5 proxy server error: can't connect to "
                               u"destination host");
    // The same contact and file sent again with the failure text, so the window is checked with
    // the long reason in place.
    UI::CYolWMUI_FileLoadDlg::HandleTransferEvent(transfer);
    check->Dialog(transfers != nullptr ? transfers->Handle() : nullptr, "file-transfers-failed");
    UI::CYolWMUI_FileLoadDlg::Destroy();
}

TEST_P(DialogFit, EveryLabelFitsAndEveryControlIsWithinReach) {
    const FitLanguage& language = std::get<0>(GetParam());
    const FitScreen& screen = std::get<1>(GetParam());
    // The gallery folder is named after language and screen, so the runs do not overwrite each
    // other's pictures.
    check = std::make_unique<FitCheck>(std::string(YOL_PROGRAM_FOLDER) + "/gallery/fit/" + language.name + "-" +
                                       screen.name);
    // The language is chosen before the walk, so every dialog opens in it.
    ASSERT_TRUE(ChooseLanguage(language)) << "a plug-in did not take the language";
    WalkEverything();
    // Checks the walk reached the dialogs at all, so an empty walk cannot pass.
    EXPECT_GT(check->pages, 100);
    std::ostringstream all;
    for (const std::string& fault : check->faults)
        all << "\n  " << fault;
    EXPECT_TRUE(check->faults.empty()) << check->faults.size() << " faults in " << language.name << " on the "
                                       << screen.name << " screen:" << all.str();
}

INSTANTIATE_TEST_SUITE_P(Everywhere, DialogFit,
                         ::testing::Combine(::testing::ValuesIn(kFitLanguages), ::testing::ValuesIn(kFitScreens)),
                         [](const ::testing::TestParamInfo<DialogFit::ParamType>& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                std::get<1>(info.param).name;
                             // Test names allow no '-': Russian with small-portrait gives
                             // Russian_small_portrait.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace dialog_fit
