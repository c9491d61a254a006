#pragma once
// A field that shows the mask of a stored secret, driven as the user
// drives it: every way of putting a new secret over the mask with the
// stylus and the keys, each ending with the new secret typed or pasted, and
// the field cleared. The suites of every page that shows a stored secret run
// them all.

#include "WindowTestSupport.h"

#include "CYolString.h"
#include "Controls/ControlButton.h"
#include "Controls/ControlEdit.h"
#include "Shell/Clipboard.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogs_test {

// The field's text.
inline std::string TextOf(HWND field) {
    char16_t buffer[64] = {};
    GetWindowText(field, buffer, static_cast<int>(std::size(buffer)));
    return CYolString(buffer).ToUtf8();
}

// The mask the field shows, "" when none does.
inline std::string MaskOf(HWND field) {
    char16_t buffer[64] = {};
    SendMessage(field, EM_GETMASK, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
    return CYolString(buffer).ToUtf8();
}

namespace secret_input {

// A key, with Control held when asked, as the loop of the dialog the field
// lies in hands it on.
inline void Key(HWND field, unsigned vk, bool control = false) {
    ui_test::DialogLoopKeyWith(GetTopLevelWindow(field), control ? VK_CONTROL : 0, vk);
}

inline void Type(std::u16string_view text) {
    Platform::InjectText(text);
    Platform::PumpMessages();
}

// The stylus taps the field's middle row, `percent` of its width in.
inline void Tap(HWND field, int percent) {
    RECT r{};
    GetClientRect(field, &r);
    POINT p{r.right * percent / 100, r.bottom / 2};
    ClientToScreen(field, &p);
    Platform::InjectTap(p);
    Platform::PumpMessages();
}

// Tab from the control before it, as the keys bring the user there.
inline void TabTo(HWND field) {
    SetFocus(GetNextDlgTabItem(GetParent(field), field, true));
    Key(field, VK_TAB);
    ASSERT_EQ(GetFocus(), field) << "Tab did not reach the field";
}

} // namespace secret_input

// As users told of it: a tap inside the mask, then the new secret typed.
inline void TapAndType(HWND field, std::u16string_view secret) {
    secret_input::Tap(field, 20);
    secret_input::Type(secret);
}

struct SecretEntry {
    const char* how;
    void (*enter)(HWND field, std::u16string_view secret);
};

// Each leaves `secret`, and nothing of the mask, as what the field holds.
inline const SecretEntry kSecretEntries[] = {
    {"a tap inside the mask, then typing", &TapAndType},
    {"a tap after the mask, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::Tap(f, 95);
         secret_input::Type(s);
     }},
    {"Tab to the field, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::TabTo(f);
         secret_input::Type(s);
     }},
    {"Tab, Control+A, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::TabTo(f);
         secret_input::Key(f, 'A', true);
         secret_input::Type(s);
     }},
    {"Tab, End and Left, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::TabTo(f);
         secret_input::Key(f, VK_END);
         secret_input::Key(f, VK_LEFT);
         secret_input::Type(s);
     }},
    {"Tab, Backspace, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::TabTo(f);
         secret_input::Key(f, VK_BACK);
         secret_input::Type(s);
     }},
    {"Tab, Delete, then typing",
     [](HWND f, std::u16string_view s) {
         secret_input::TabTo(f);
         secret_input::Key(f, VK_DELETE);
         secret_input::Type(s);
     }},
    {"Tab, then pasting",
     [](HWND f, std::u16string_view s) {
         Platform::WriteClipboardText(s, nullptr);
         secret_input::TabTo(f);
         secret_input::Key(f, 'V', true);
     }},
};

// What the user does to the field, and the secret it then holds.
struct SecretCase {
    const char* how;
    std::function<void(HWND field)> enter;
    std::string secret;
};

// Every entry of `secret`, then the field cleared and left empty.
inline std::vector<SecretCase> SecretCases(std::u16string_view secret) {
    std::vector<SecretCase> cases;
    for (const SecretEntry& entry : kSecretEntries)
        cases.push_back({entry.how, [&entry, text = std::u16string(secret)](HWND field) { entry.enter(field, text); },
                         CYolString(std::u16string(secret).c_str()).ToUtf8()});
    cases.push_back({"cleared",
                     [](HWND field) {
                         secret_input::TabTo(field);
                         secret_input::Key(field, VK_BACK);
                     },
                     ""});
    return cases;
}

// On an account's page: the stored password shows as the mask, with "Show
// password" off and greyed; once the user did what the case does the field
// holds the new password alone, and the box, offered now, shows it.
inline void PasswordOverTheMask(HWND page, int password, int showPassword, const SecretCase& c) {
    const HWND field = GetDlgItem(page, password);
    const HWND show = GetDlgItem(page, showPassword);
    EXPECT_EQ(MaskOf(field), "**************");
    EXPECT_EQ(SendMessage(show, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(show));
    c.enter(field);
    EXPECT_EQ(MaskOf(field), "");
    EXPECT_TRUE(IsWindowEnabled(show));
    SendMessage(show, BM_CLICK, 0, 0);
    Platform::PumpMessages();
    EXPECT_EQ(SendMessage(field, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(TextOf(field), c.secret);
}

} // namespace dialogs_test
