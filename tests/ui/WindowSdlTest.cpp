// The SDL2 back-end: a real window (under Xvfb, or SDL's dummy driver
// where there is no display) shows the screen, and SDL's events become
// window messages.

#include "MissingPeer.h"
#include "ShellTestSupport.h"
#include "XvfbServer.h"
#include "WindowTestSupport.h"

#include "Backends/BackendSdl.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellImpl.h"

#include <SDL2/SDL.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

using namespace ui_test;

namespace {

// The test program does not link SDL itself; the library that runs the
// back-end has it loaded, so its entry points are found at run time.
int PushEvent(SDL_Event* e)
{
    using Push = int (*)(SDL_Event*);
    static auto push = reinterpret_cast<Push>(dlsym(RTLD_DEFAULT, "SDL_PushEvent"));
    return push ? push(e) : -1;
}

class WindowSdl : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        Platform::SdlOptions options;
        options.width = 240;
        options.height = 320;
        options.dpi = 96;
        if (!sdl.Open(options))
            YOL_SKIP_MISSING_PEER("SDL cannot open a window here: " + std::string(sdl.Error()));
    }

    void TearDown() override {
        sdl.Close();
        WindowTest::TearDown();
    }

    Platform::SdlBackend sdl;
};

TEST_F(WindowSdl, WindowShowsTheScreenAndTheMouseIsTheStylus) {
    EXPECT_EQ(&Platform::CurrentBackend(), &sdl);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(g_HIDPI_LogPixelsY, 96);

    Recorder rec;
    rec.handler = PaintsSolid(RGB(255, 0, 0));
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{20, 30, 120, 130});
    Platform::PumpMessages();
    sdl.Present();
    EXPECT_EQ(sdl.ShownPixel(50, 60), RGB(255, 0, 0));
    EXPECT_NE(sdl.ShownPixel(10, 10), RGB(255, 0, 0));

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 25;
    e.button.y = 35;
    ASSERT_EQ(PushEvent(&e), 1);
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "ё");
    ASSERT_EQ(PushEvent(&e), 1);
    SetFocus(w);
    // Waiting for the message pumps SDL.
    MSG m;
    ASSERT_EQ(GetMessage(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 5);
    ASSERT_EQ(GetMessage(&m, nullptr, WM_CHAR, WM_CHAR), 1);
    EXPECT_EQ(m.wParam, 0x451u);
}

// The window shows the screen only when the program waits for the user,
// and what the user pressed meanwhile comes in then: pressed on the screen
// shown before. A key pressed while the program was busy making a bubble is
// the window's under it; once the bubble has shown long enough to be seen,
// the next is the bubble's.
TEST_F(WindowSdl, AKeyPressedBeforeTheWindowShowedABubbleIsNotTheBubbles) {
    static Platform::Module module{"sdl-bubble-test"};
    RegisterMenuBarResource(&module, 101, {{40002, u"L"}, {40004, u"R"}});
    Recorder rec;
    HWND app = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 280});
    const HWND bar = AddMenuBar(app, &module, 101);
    HWND sink = Make(rec, WS_POPUP);
    Platform::PumpMessages();
    sdl.Present();

    const auto pressF1 = [] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F1;
        ASSERT_EQ(PushEvent(&e), 1);
        e.type = SDL_KEYUP;
        ASSERT_EQ(PushEvent(&e), 1);
    };
    pressF1();
    const SHNOTIFICATIONDATA data = TestNotification(sink, 1, SHNF_SILENT);
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    // Waiting for the key pumps SDL, then shows the screen with the bubble.
    MSG m;
    ASSERT_EQ(GetMessage(&m, nullptr, Platform::WM_SHELL_SOFTKEY, Platform::WM_SHELL_SOFTKEY), 1);
    EXPECT_EQ(m.hwnd, bar) << "the bar under the bubble";
    const HWND bubble = Platform::GetNotificationBubble();
    ASSERT_NE(bubble, nullptr);

    clock.Advance(Platform::BubbleUnseenMs);
    pressF1();
    ASSERT_EQ(GetMessage(&m, nullptr, Platform::WM_SHELL_SOFTKEY, Platform::WM_SHELL_SOFTKEY), 1);
    EXPECT_EQ(m.hwnd, bubble);
    SHNotificationRemove(&kTestNotificationClass, 1);
    DestroyWindow(app);
    DestroyWindow(sink);
}

// ---- A real X server ------------------------------------------------------

using YolTest::Installed;
using YolTest::X11;

// The SDL back-end on an X server: the one in DISPLAY, else an Xvfb the
// fixture starts on a free display number and stops afterwards.
class WindowSdlX11 : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Platform::SdlOptions options;
        options.width = 240;
        options.height = 320;
        options.dpi = 96;
        YOL_OPEN_SDL_ON_X_SERVER(server, options);
    }

    void TearDown() override {
        server.Close();
        WindowTest::TearDown();
    }

    // How many pixels of the X server's screen have the colour.
    long CountOnScreen(COLORREF colour) {
        Display* d = x11.open(displayName.c_str());
        if (!d)
            return -1;
        const ::Window root = x11.root(d);
        XImage* image = x11.getImage(d, root, 0, 0, 640, 480, AllPlanes, ZPixmap);
        long count = 0;
        if (image) {
            for (int y = 0; y < image->height; ++y) {
                for (int x = 0; x < image->width; ++x) {
                    const unsigned long p = image->f.get_pixel(image, x, y);
                    const COLORREF c = RGB((p & image->red_mask) >> 16, (p & image->green_mask) >> 8,
                                           p & image->blue_mask);
                    count += c == colour ? 1 : 0;
                }
            }
            image->f.destroy_image(image);
        }
        x11.close(d);
        return image ? count : -1;
    }

    YolTest::SdlOnXServer server;
    X11& x11 = server.x11;
    Platform::SdlBackend& sdl = server.sdl;
    std::string& displayName = server.displayName;
};

// The user drags the window to a new size: that size is the screen's, and
// the windows hear of it as of a turn of the handheld.
TEST_F(WindowSdlX11, AResizedWindowIsANewScreenSize) {
    // The screen's news comes sent, not posted: the window posts itself a
    // note of it for the wait below.
    constexpr UINT kHeard = WM_USER + 7;
    Recorder rec;
    rec.handler = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_SETTINGCHANGE)
            PostMessage(hwnd, kHeard, wParam, 0);
        return std::nullopt;
    };
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    using Resize = void (*)(SDL_Window*, int, int);
    using Focused = SDL_Window* (*)(Uint32);
    const auto resize = reinterpret_cast<Resize>(dlsym(RTLD_DEFAULT, "SDL_SetWindowSize"));
    const auto fromId = reinterpret_cast<Focused>(dlsym(RTLD_DEFAULT, "SDL_GetWindowFromID"));
    ASSERT_TRUE(resize && fromId);
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && window == nullptr; ++id)
        window = fromId(id);
    ASSERT_NE(window, nullptr);
    resize(window, 300, 200);
    // The X server answers with the new size; waiting for the message
    // pumps SDL until it has.
    MSG m;
    ASSERT_EQ(GetMessage(&m, w, kHeard, kHeard), 1);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(SETTINGCHANGE_RESET));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 300);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
    EXPECT_EQ(g_HIDPI_LogPixelsX, 96);
}

// Without a display SDL would fall back to a screen nobody sees: the
// back-end refuses it and names the display it tried, unless the user
// asked for such a driver by name.
class WindowSdlDisplay : public WindowTest {};

TEST_F(WindowSdlDisplay, ADisplayThatCannotBeOpenedIsAnErrorNamingIt) {
    struct Saved {
        explicit Saved(const char* name) : name(name) {
            if (const char* v = std::getenv(name))
                value = v;
        }
        ~Saved() {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        const char* name;
        std::optional<std::string> value;
    };
    Saved display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    // A display number nobody serves: no socket and no lock file.
    int number = 99;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
        ++number;
    const std::string unserved = ":" + std::to_string(number);
    setenv("DISPLAY", unserved.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    {
        Platform::SdlBackend sdl;
        EXPECT_FALSE(sdl.Open(Platform::SdlOptions{}));
        EXPECT_NE(sdl.Error().find("DISPLAY=" + unserved), std::string::npos) << sdl.Error();
        EXPECT_EQ(sdl.Error().find('\n'), std::string::npos) << sdl.Error();
    }
    // Named by the user, the screen in memory is what was asked for.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Platform::SdlBackend sdl;
    EXPECT_TRUE(sdl.Open(Platform::SdlOptions{})) << sdl.Error();
    sdl.Close();
}

TEST_F(WindowSdlX11, TheXServerShowsWhatTheWindowsPaint) {
    Recorder rec;
    rec.handler = PaintsSolid(RGB(250, 20, 130));
    Make(rec, WS_POPUP | WS_VISIBLE, RECT{20, 30, 70, 90});
    Platform::PumpMessages();
    sdl.Present();
    EXPECT_EQ(sdl.ShownPixel(40, 50), RGB(250, 20, 130));
    // The server may take a moment to show the new picture.
    long shown = 0;
    for (int tries = 0; tries < 50 && shown != 50 * 60; ++tries) {
        sdl.PumpEvents();
        sdl.Present();
        shown = CountOnScreen(RGB(250, 20, 130));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(shown, 50 * 60) << "the 50 x 60 window on the X server's screen " << displayName;
}

} // namespace
