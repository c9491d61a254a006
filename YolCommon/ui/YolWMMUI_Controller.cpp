/*
 * Keeps a module's current language. A read-write lock lets lookups share the current pack, while
 * ChangeLang, holding the lock alone, swaps the pack, its lookup function and the language name
 * together. A change resolves the pack file, trying the user folder first, then loads it and binds
 * its export before the old pack is unloaded, so any failure leaves the previous language in
 * place. Lookups that the pack does not answer fall back to the built-in table.
 */
#include "YolWMMUI_Controller.h"
#include "CYolPath.h"
#include "WindowSystem/Window.h"

#include <mutex>

namespace MUI {

namespace {

// A language name becomes part of a file name: it must not lead out of the
// pack folder.
bool IsPlainName(const CYolString& language) {
    // Empty, "." and ".." are refused because they would name the folder itself or its parent
    // rather than a pack.
    if (language.IsEmpty() || language == u"." || language == u"..")
        return false;
    for (int i = 0; i < language.Length(); ++i) {
        char16_t c = language.At(i);
        if (c == u'/' || c == u'\\' || c == 0)
            return false;
    }
    return true;
}

} // namespace

CYolWMMUI_Controller::CYolWMMUI_Controller(const CYolString& folder, const CYolString& prefix,
                                           const CYolString& defaultLang, GetStringFunc builtIn,
                                           const CYolString& userFolder)
    : basePath(folder + prefix),
      userBasePath(userFolder.IsEmpty() ? CYolString() : userFolder + prefix),
      currentLanguage(defaultLang),
      currentLookup(builtIn),
      defaultLanguage(defaultLang),
      builtInLookup(builtIn) {}

CYolWMMUI_Controller::~CYolWMMUI_Controller() {
    pack.Unload();
}

void CYolWMMUI_Controller::ChangeLang(const CYolString& language) {
    // The exclusive lock waits for running lookups to finish before the pack they may be calling
    // into can be unloaded.
    std::unique_lock<std::shared_mutex> guard(lock);
    if (language == currentLanguage)
        return;
    if (language == defaultLanguage) {
        pack.Unload();
        currentLanguage = defaultLanguage;
        currentLookup = builtInLookup;
        return;
    }
    if (!IsPlainName(language))
        return;

    CYolString file;
    // With prefix "lang_" and language "de", the names tried are userFolder + "lang_de.so", then
    // folder + "lang_de.so". When `own` is true, the shared folder is not tried.
    const bool own = !userBasePath.IsEmpty() && CYolPath::ResolveCaseInsensitive(userBasePath + language + u".so", file);
    if (!own && !CYolPath::ResolveCaseInsensitive(basePath + language + u".so", file))
        return;
    CYolDll fresh;
    if (!fresh.Load(file, CYolString()))
        return;
    auto lookup = reinterpret_cast<GetStringFunc>(fresh.GetProcAddressW(kPackExport));
    if (!lookup) {
        fresh.Unload();
        return;
    }
    // Loading the same file again only raised its use count, so dropping
    // the previous handle here never unloads the pack we just bound.
    pack.Unload();
    pack = fresh;
    currentLookup = lookup;
    currentLanguage = language;
}

bool CYolWMMUI_Controller::GetString(int id, CYolString& text) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    if (currentLookup && currentLookup(id, text))
        return true;
    // The built-in table is asked only when it is not the lookup that just failed, so it is never
    // called twice for one id.
    return builtInLookup && currentLookup != builtInLookup && builtInLookup(id, text);
}

CYolString CYolWMMUI_Controller::GetCurLang() const {
    std::shared_lock<std::shared_mutex> guard(lock);
    return currentLanguage;
}

CYolString CYolWMMUI_Controller::GetDefLang() const {
    return defaultLanguage;
}

bool CYolWMMUI_Controller::HasPack() const {
    std::shared_lock<std::shared_mutex> guard(lock);
    return pack.IsLoaded();
}

bool CYolWMMUI_Controller::SetWinText(const CYolWMMUI_Controller& controller, HWND window, int id)
{
    CYolString text;
    if (!controller.GetString(id, text))
        return false;
    return SetWindowText(window, text.IsEmpty() ? u"" : text.c_str());
}

bool CYolWMMUI_Controller::SetWinText(const CYolWMMUI_Controller& controller, HWND dialog, int controlId, int id)
{
    return SetWinText(controller, GetDlgItem(dialog, controlId), id);
}

} // namespace MUI
