/*
 * Keeps the state all accounts of the plug-in share: one lazily built CPluginShared with the
 * language texts and the registered images, plus each account's share of the client rules. The
 * free functions forward to that single instance. Status records are built from fixed tables of
 * indices into kImages, and ImageId gives 0 for them until the images are registered.
 */
#include "RuvPlugin.h"

#include "CPluginStatic.h"
#include "CRuvAccount.h"
#include "CPluginShared.h"
#include "CRuvClientRules.h"
#include "PluginHelpers.h"
#include "CSkinManager.h"
#include "RuvStrings.h"
#include "XStatusImages.h"
#include "YolGuids.h"

#include <memory>
#include <mutex>

namespace RuvPlugin {
namespace {

// Positions in this list are the image indices kStatuses and the menus use.
constexpr const char16_t* kImagesBefore[] = {
    u"ruv_stoffline.png",
    u"ruv_staimoffline.png",
    u"ruv_stconnect.png",
    u"ruv_stonline.png",
    u"ruv_styolonline.png",
    u"ruv_staimonline.png",
    u"yol_stinvis.png",
    u"ruv_stifa.png",
    u"yol_stfreeforchat.png",
    u"yol_stevil.png",
    u"yol_stdepression.png",
    u"yol_stathome.png",
    u"yol_statwork.png",
    u"yol_stlunch.png",
    u"yol_staway.png",
    u"yol_stna.png",
    u"yol_stoccupied.png",
    u"yol_stdnd.png",
    u"ruv_stnotinlist.png",
    u"ruv_staimnotinlist.png",
};
constexpr const char16_t* kImagesAfter[] = {
    u"ruv_priv_st_vis4all.png",
    u"ruv_priv_st_vis4vis.png",
    u"ruv_priv_st_vis4all_except_invis.png",
    u"ruv_priv_st_vis4cl.png",
    u"ruv_priv_st_invis4all.png",
    u"proto_invislist.png",
    u"proto_ininvislist.png",
    u"proto_inignorelist.png",
    u"proto_authrequired.png",
    u"ruv_check_status.png",
    u"proto_authrequest.png",
    u"proto_addtovis.png",
    u"proto_addtoinvis.png",
    u"proto_addtoignore.png",
    u"proto_authaccept.png",
    u"proto_authdecline.png",
    u"ruv_proto.png",
    u"yol_cmn_connect.png",
    u"proto_optadvanced.png",
};
// The assertion stops the build if the combined list's length differs from kImageCount.
constexpr auto kImages = XStatusImages::ImageFilesWith(kImagesBefore, kImagesAfter);
static_assert(kImages.size() == kImageCount);

// Each status: its name's string id and its icon, a base image with an
// overlay drawn over it (-1: none).
constexpr struct {
    Protocols::Status status;
    int nameId;
    // Both image and overlay are indices into kImages; FindStatus turns them into registered ids.
    int image;
    int overlay;
} kStatuses[] = {
    {Protocols::Offline, 14, 0, -1},      {Protocols::Connecting, 4, 2, -1},   {Protocols::Online, 15, 3, -1},
    {Protocols::Invisible, 10, 3, 6},     {Protocols::InvisibleForAll, 9, 7, 6}, {Protocols::FreeForChat, 8, 3, 8},
    {Protocols::Evil, 7, 3, 9},           {Protocols::Depression, 5, 3, 10},   {Protocols::AtHome, 1, 3, 11},
    {Protocols::AtWork, 2, 3, 12},        {Protocols::Lunch, 11, 3, 13},       {Protocols::Away, 3, 3, 14},
    {Protocols::NotAvailable, 12, 3, 15}, {Protocols::Occupied, 13, 3, 16},    {Protocols::DoNotDisturb, 6, 3, 17},
};

// Without a manager or a skin service it returns empty callbacks. The lambdas hold the raw
// skin-manager pointer.
CRuvClientRules::Images ClientImages(Services::CServicesManager* manager) {
    auto* skins = manager ? static_cast<Skins::CSkinManager*>(manager->GetService(SkinManagerGuid)) : nullptr;
    if (skins == nullptr)
        return {};
    return {[skins](const CYolString& file) { return skins->RegisterImage(file); },
            [skins](int id) { skins->ReleaseImage(id); }};
}

CPluginShared& State() {
    // A function-local static, built on the first call from any account with the built-in English
    // texts as fallback; C++ makes that first construction thread-safe.
    static CPluginStatic<CPluginShared> shared(u"Ruv", u"Ruv_", &RuvDefaultUiString, kImages.data(), kImageCount);
    return *shared;
}

}  // namespace

// An index outside 0 to 75 gives an empty name instead of reading past the table.
const char16_t* ImageName(int index) { return index >= 0 && index < kImageCount ? kImages[index] : u""; }

CYolString UiString(int id) { return State().UiString(id); }
int Join(Services::CServicesManager* manager) { return State().Join(manager); }
int Leave(Services::CServicesManager* manager) { return State().Leave(manager); }
unsigned int ImageId(int index) { return State().ImageId(index); }
CYolArray<unsigned int> ImageIds() { return State().ImageIds(); }
void ChangeLanguage(const CYolString& language) { State().ChangeLanguage(language); }

void JoinClientRules(Services::CServicesManager* manager, bool wanted) {
    const CRuvClientRules::Images images = ClientImages(manager);
    // Client icons are wanted only when the caller asks and the skin service supplied a register
    // callback.
    CRuvClientRules::Instance().Join(wanted && images.registerImage != nullptr, RuvClientRulesPath(), images);
}

void LeaveClientRules(Services::CServicesManager* manager) { CRuvClientRules::Instance().Leave(ClientImages(manager)); }

// Example: Invisible matches {Invisible, 10, 3, 6}, so the name is text 10 and the icon is
// ImageId(3) with ImageId(6) over it; Offline has no overlay and gets one id. An unknown status
// returns false and leaves out unchanged.
bool FindStatus(int status, Protocols::StatusInfo& out) {
    for (const auto& row : kStatuses) {
        if (row.status == status) {
            out = Protocols::StatusInfo(row.status, UiString(row.nameId));
            out.icon.Add(ImageId(row.image));
            if (row.overlay >= 0)
                out.icon.Add(ImageId(row.overlay));
            return true;
        }
    }
    return false;
}

void DescribeProtocols(Services::CServicesManager*, CYolArray<Protocols::ProtocolInfo>& out) {
    out.Add(Protocols::DescribeProtocol(RuvProtocolGuid, u"ruv_proto.png", u"Ruv", u"Ruv", u"vanruv"));
}

Protocols::CAccount* NewAccount(const YOL_GUID& protocol, Services::CServicesManager* manager,
                                unsigned int accountId, unsigned int managerClientId) {
    // Any other protocol GUID yields null.
    if (protocol != RuvProtocolGuid)
        return nullptr;
    return new CRuvAccount(manager, accountId, managerClientId);
}

}  // namespace RuvPlugin
