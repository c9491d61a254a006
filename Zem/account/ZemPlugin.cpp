/*
 * Holds what every account of the plug-in shares: one lazily made CPluginShared with the language,
 * UI strings and registered image ids, and a status list built from those in the current language.
 * Join and Leave count accounts in and out through the shared state, and the status list is
 * dropped once Leave reports none left. ChangeLanguage rebuilds the list under the shared lock,
 * and FindStatus rebuilds it on demand whenever it is empty. NewAccount makes an account only for
 * the Zem protocol guid.
 */
#include "ZemPlugin.h"

#include "CPluginShared.h"
#include "CPluginStatic.h"
#include "CZemAccount.h"
#include "PluginHelpers.h"
#include "YolGuids.h"
#include "ZemStatuses.h"
#include "ZemStrings.h"

#include <iterator>
#include <memory>
#include <mutex>

namespace ZemPlugin {
namespace {

// Other code uses the positions in this table as image numbers (the menus use 19, 25, 28 and 29),
// so each entry must keep its place and the count must stay equal to kImageCount.
constexpr const char16_t* kImages[kImageCount] = {
    u"zem_stoffline.png",      u"zem_stconnect.png",      u"zem_stonline.png",       u"yol_stinvis.png",
    u"yol_stfreeforchat.png",  u"yol_stevil.png",         u"yol_stdepression.png",   u"yol_stathome.png",
    u"yol_statwork.png",       u"yol_stlunch.png",        u"yol_staway.png",         u"yol_stna.png",
    u"yol_stoccupied.png",     u"yol_stdnd.png",          u"zem_stnotinlist.png",    u"proto_invislist.png",
    u"proto_ininvislist.png",  u"proto_inignorelist.png", u"proto_authrequired.png", u"proto_authrequest.png",
    u"proto_addtovis.png",     u"proto_addtoinvis.png",   u"proto_addtoignore.png",  u"proto_authaccept.png",
    u"proto_authdecline.png",  u"zem_wakeup.png",         u"zem_proto.png",          u"proto_optadvanced.png",
    u"proto_mailboxempty.png", u"proto_mailboxfull.png",
};

// Made on the first call, with the plug-in's prefix, default string source and this image table.
CPluginShared& State() {
    static CPluginStatic<CPluginShared> shared(u"Zem", u"Zem_", &ZemDefaultUiString, kImages, kImageCount);
    return *shared;
}

// The status records in the current language, kept under the shared lock.
CYolArray<Protocols::StatusInfo>& Statuses() {
    static CPluginStatic<CYolArray<Protocols::StatusInfo>> statuses;
    return *statuses;
}

void RebuildStatuses() {
    // The caller must hold the shared lock, as ChangeLanguage and FindStatus do, since this
    // replaces the whole list.
    Statuses() = BuildZemStatusList(State().ImageIds(), [](int id) { return State().UiString(id); });
}

}  // namespace

// An index outside 0..kImageCount-1 gives an empty name instead of reading past the table.
const char16_t* ImageName(int index) { return index >= 0 && index < kImageCount ? kImages[index] : u""; }

CYolString UiString(int id) { return State().UiString(id); }
int Join(Services::CServicesManager* manager) { return State().Join(manager); }

// The count and the clearing happen under one lock, so no FindStatus can rebuild the list between
// the last Leave and the clear.
int Leave(Services::CServicesManager* manager) {
    std::lock_guard guard(State().Lock());
    const int left = State().Leave(manager);
    if (left == 0)
        Statuses() = CYolArray<Protocols::StatusInfo>();
    return left;
}

unsigned int ImageId(int index) { return State().ImageId(index); }
CYolArray<unsigned int> ImageIds() { return State().ImageIds(); }

void ChangeLanguage(const CYolString& language) {
    std::lock_guard guard(State().Lock());
    State().ChangeLanguage(language);
    RebuildStatuses();
}

// InvisibleForAll is looked up as Invisible, so both get one record. An empty list, whether from
// the first call or after the last Leave, is rebuilt before the lookup.
bool FindStatus(int status, Protocols::StatusInfo& out) {
    if (status == Protocols::InvisibleForAll)
        status = Protocols::Invisible;
    std::lock_guard guard(State().Lock());
    if (Statuses().Count() == 0)
        RebuildStatuses();
    return Protocols::FindStatusIn(Statuses(), status, out);
}

void DescribeProtocols(Services::CServicesManager*, CYolArray<Protocols::ProtocolInfo>& out) {
    out.Add(Protocols::DescribeProtocol(ZemProtocolGuid, u"zem_proto.png", u"Zem", u"Zem", u"zem"));
}

Protocols::CAccount* NewAccount(const YOL_GUID& protocol, Services::CServicesManager* manager,
                                unsigned int accountId, unsigned int managerClientId) {
    // Any other protocol gives nullptr; the caller owns the account that is returned.
    if (protocol != ZemProtocolGuid)
        return nullptr;
    return new CZemAccount(manager, accountId, managerClientId);
}

}  // namespace ZemPlugin
