#pragma once
// A field that stands for a secret the program keeps (an account's
// password, the proxy's): while one is stored the field shows the mask,
// which is neither the secret nor any part of what the user types. The
// user's first edit or tap in the field takes the mask away whole (the edit
// control's EM_SETMASK), so what is then typed is the new secret, and a
// field left showing the mask keeps the stored one. Every page that shows a
// stored secret goes through here.

#include "PlatformTypes.h"
#include "YolTypes.h"

namespace UI {

// What a stored secret shows as, whatever its length.
inline constexpr char16_t kSecretMask[] = u"**************";

// The mask when a secret is stored; otherwise the field is emptied.
YOL_API void ShowStoredSecret(HWND edit, bool stored);
// Whether the field still shows the mask: the user has not touched it, and
// the stored secret stays. Otherwise the field's text is the secret, an
// empty text an empty one.
YOL_API bool ShowsStoredSecret(HWND edit);

} // namespace UI
