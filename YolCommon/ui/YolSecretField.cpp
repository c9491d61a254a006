/*
 * Sets and tests the edit control's mask that stands for a stored secret.
 */
#include "YolSecretField.h"

#include "Controls/ControlEdit.h"
#include "WindowSystem/MessageQueue.h"

namespace UI {

void ShowStoredSecret(HWND edit, bool stored)
{
    SendMessage(edit, EM_SETMASK, 0, stored ? reinterpret_cast<LPARAM>(kSecretMask) : 0);
}

bool ShowsStoredSecret(HWND edit)
{
    // A positive mask length means the mask is still shown.
    return edit != nullptr && SendMessage(edit, EM_GETMASK, 0, 0) > 0;
}

} // namespace UI
