/*
 * Keeps the state shared by all accounts of the plugin behind one lock: the language strings, the
 * skin image ids, the status lists for each kind, and a count of accounts. Join sets up the
 * language and the images the first time they are missing. Leave tears them down when the count
 * reaches zero. Status lists are built lazily on first use and cleared by the last Leave.
 */
#include "JabberPlugin.h"

#include "CJabberAccount.h"
#include "CPluginStatic.h"
#include "CYolPath.h"
#include "JabberCaps.h"
#include "JabberProtocolInfo.h"
#include "JabberSkinImages.h"
#include "JabberStrings.h"
#include "PluginHelpers.h"
#include "PluginLanguage.h"
#include "YolGuids.h"
#include "YolWMMUI_Controller.h"

#include <memory>
#include <mutex>

namespace JabberPlugin {
namespace {

struct Shared {
    // The lock is recursive because StatusList and FindStatus call RebuildStatusList while holding
    // it, and its string lambda locks again through UiString.
    std::recursive_mutex lock;
    int accounts = 0;
    std::unique_ptr<MUI::CYolWMMUI_Controller> language;
    CYolArray<unsigned int> images;
    CYolArray<Protocols::StatusInfo> statusLists[kJabberKindCount];
};

Shared& State() {
    static CPluginStatic<Shared> shared;
    return *shared;
}

// Out-of-range kinds fall back to the XMPP list, e.g. -1 or kJabberKindCount both give
// JabberKindXmpp.
int ClampKind(int kind) { return kind >= 0 && kind < kJabberKindCount ? kind : JabberKindXmpp; }

// The client-icon table's way to the skin service; without one, icons get
// no image.
CClientIconTable::Images ClientImages(Services::CServicesManager* manager) {
    CClientIconTable::Images images;
    images.registerImage = [manager](const CYolString& name) { return JabberSkin::RegisterImage(manager, name); };
    images.releaseImage = [manager](int id) { JabberSkin::ReleaseImage(manager, id); };
    return images;
}

}  // namespace

CYolString UiString(int id) {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    CYolString text;
    // Before the first Join, or after the last Leave, strings come from the built-in defaults.
    if (s.language)
        s.language->GetString(id, text);
    else
        JabberDefaultUiString(id, text);
    return text;
}

int Join(Services::CServicesManager* manager) {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    if (!s.language)
        s.language = std::make_unique<MUI::CYolWMMUI_Controller>(CYolPath::GetProtoDir(CYolString(u"Jabber")),
                                                                 CYolString(u"Xmp_"), CYolString(u"English"),
                                                                 &JabberDefaultUiString);
    // Images are registered only while the array is empty and a skin service exists, so a later
    // Join can fill them when the first one had no skin service.
    if (s.images.Count() == 0 && manager && manager->GetService(SkinManagerGuid)) {
        for (int i = 0; i < kJabberImageCount; ++i)
            s.images.Add(static_cast<unsigned int>(JabberSkin::RegisterImage(manager, GetStatusImageName(i))));
    }
    CClientIconTable::Instance().Join(ClientsIniPath(), ClientImages(manager));
    // Returns the account count including this one.
    return ++s.accounts;
}

int Leave(Services::CServicesManager* manager) {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    // The count never drops below zero; any call that leaves accounts behind returns their number.
    if (s.accounts > 0)
        --s.accounts;
    if (s.accounts > 0)
        return s.accounts;
    // Images are released in reverse order, then the array is emptied so the next Join registers
    // them again.
    for (int i = s.images.Count() - 1; i >= 0; --i)
        JabberSkin::ReleaseImage(manager, static_cast<int>(s.images[i]));
    s.images = CYolArray<unsigned int>();
    // Emptied lists are rebuilt on demand, using whatever images and language exist then.
    for (auto& list : s.statusLists)
        list = CYolArray<Protocols::StatusInfo>();
    s.language.reset();
    CClientIconTable::Instance().Leave(ClientImages(manager));
    return 0;
}

int AccountCount() {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    return s.accounts;
}

CYolArray<unsigned int> ImageIds() {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    return s.images;
}

unsigned int ImageId(int index) {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    int count = s.images.Count();
    // With no images, or a negative index, the result is 0. An index past the end clamps to the
    // last image, e.g. 3 images and index 7 gives images[2].
    if (count == 0 || index < 0)
        return 0;
    return s.images[index < count ? index : count - 1];
}

void ChangeLanguage(const CYolString& language) {
    {
        Shared& s = State();
        std::lock_guard guard(s.lock);
        if (s.language)
            s.language->ChangeLang(language);
    }
    // The notice is sent only after the scoped lock is released.
    Protocols::TellLanguageChanged();
}

void RebuildStatusList(int kind) {
    kind = ClampKind(kind);
    Shared& s = State();
    std::lock_guard guard(s.lock);
    // Labels come from the current language, so the list is rebuilt after the language changes.
    s.statusLists[kind] = BuildJabberStatusList(kind, s.images, [](int id) { return UiString(id); });
}

CYolArray<Protocols::StatusInfo> StatusList(int kind) {
    kind = ClampKind(kind);
    Shared& s = State();
    std::lock_guard guard(s.lock);
    // An empty list means it has not been built yet.
    if (s.statusLists[kind].Count() == 0)
        RebuildStatusList(kind);
    return s.statusLists[kind];
}

bool FindStatus(int kind, int status, Protocols::StatusInfo& out) {
    kind = ClampKind(kind);
    Shared& s = State();
    std::lock_guard guard(s.lock);
    if (s.statusLists[kind].Count() == 0)
        RebuildStatusList(kind);
    return Protocols::FindStatusIn(s.statusLists[kind], status, out);
}

Protocols::CAccount* NewAccount(const YOL_GUID& protocol, Services::CServicesManager* manager,
                                unsigned int accountId, unsigned int managerClientId) {
    // The kind is derived from the protocol GUID, and the caller receives the new account.
    return new CJabberAccount(manager, accountId, managerClientId, JabberKindOf(protocol));
}

}  // namespace JabberPlugin
