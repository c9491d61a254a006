#pragma once
// Inside input: the input queue and the pen's state. Lock order: the input
// lock may be held while taking the window lock and the queue locks, never
// the other way round; no window procedure runs under it.

#include "MessageQueue.h"
#include "WindowInput.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

struct RawInput {
    enum class Kind { PenDown, PenMove, PenUp, KeyDown, KeyUp, Char, Wheel };
    Kind kind = Kind::PenDown;
    POINT pt;
    unsigned vk = 0;
    char16_t ch = 0;
    // How far the wheel turned (WM_MOUSEWHEEL's units).
    int wheel = 0;
    std::uint64_t time = 0;
    std::uint64_t seq = 0;
    // The keyboard hooks have seen this key.
    bool hooked = false;
    // A key press: the serial of the notification whose bubble the user
    // saw when pressing it; a pen press: the same when it went down on
    // that bubble. 0: none.
    std::uint32_t bubble = 0;
};

// What the user saw of the bubbles when the input injected on this thread
// meanwhile was made, for a back-end that puts the screen before the user
// later than the windows change (it brings in input pressed on the screen
// it showed last): the serial of the notification whose bubble that screen
// showed (0: none), for the life of the scope. Elsewhere the screen is the
// windows as they are.
class SeenBubbleScope {
public:
    explicit SeenBubbleScope(std::uint32_t serial);
    ~SeenBubbleScope();
    SeenBubbleScope(const SeenBubbleScope&) = delete;
    SeenBubbleScope& operator=(const SeenBubbleScope&) = delete;

private:
    const std::uint32_t* outer;
    std::uint32_t serial;
};

// The state that translating input changes.
struct PenState {
    bool down = false;
    // Tap-and-hold: armed by a press, fired or dropped later.
    bool holdArmed = false;
    HWND holdTarget = nullptr;
    POINT holdPoint;
    std::uint64_t holdDeadline = 0;
    // The last press, for double taps.
    HWND lastDown = nullptr;
    std::uint64_t lastDownTime = 0;
    POINT lastDownPoint;
    // Soft keys whose press the shell took; their release is swallowed.
    bool softKeyDown[2] = {false, false};
    // The same for the notification area's key.
    bool trayKeyDown = false;
    // The notification area's item the pen went down on: an icon by its
    // window and id, a notification by its serial (0: none).
    bool trayPressed = false;
    HWND trayWindow = nullptr;
    UINT trayId = 0;
    std::uint32_t traySerial = 0;
    bool keys[256] = {};
};

struct InputState {
    std::mutex m;
    std::deque<RawInput> events;
    std::uint64_t nextSeq = 0;
    PenState pen;
};

InputState& Input();

// Turns the next input for the calling thread into a message (the input
// lock must not be held). Also fires a due tap-and-hold.
bool TakeInput(std::thread::id thread, MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
// The tick at which a tap-and-hold comes due, if one is armed.
bool NextInputDeadline(std::uint64_t* due);

// The keyboard hooks (WindowHook.cpp); run without the input lock. True when
// a hook swallowed the key.
bool KeyboardHooksInstalled();
bool RunKeyboardHooks(const RawInput& key);

} // namespace Platform
