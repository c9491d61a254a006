/*
 * Holds the fixed tables behind the plug-in's six XMPP flavours and turns them into what the
 * program asks for. kFlavours, indexed by kind, gives each flavour's protocol GUID, names, login
 * domains, hosts and the offset of its five status images in the image table. kImageNames is that
 * table, in the order the skin service registers it. BuildJabberStatusList joins kStatusRows with
 * a flavour's offset and the ids the skin service handed back, and FillJabberStatusMenu lays the
 * resulting list out in kStatusMenu order.
 */
#include "JabberProtocolInfo.h"

#include "JabberNamespaces.h"
#include "JabberStrings.h"
#include "PluginExports.h"
#include "PluginHelpers.h"
#include "XStatusImages.h"

#include <iterator>

namespace {

using Protocols::Status;

// The order of the kinds follows the enumeration; the descriptions use their
// own order below.
const JabberFlavour kFlavours[kJabberKindCount] = {
    {&JabberYolProtocolGuid, u"Yol", u"Yol", u"xmpyol_stonline.png", 19, {kYolDomain, nullptr}, kYolHost,
     kYolFileTransferProxy},
    {&JabberProtocolGuid, u"Jabber", u"XMPP(Jabber)", u"xmpxmpp_stonline.png", 0, {nullptr, nullptr}, nullptr,
     nullptr},
    {&JabberYandexProtocolGuid, u"Yandex Online", u"Yandex Online", u"xmpyandex_stonline.png", 24,
     {kYandexDomain, kYandexSecondDomain}, kYandexHost, nullptr},
    {&JabberGoogleTalkProtocolGuid, u"Google Talk", u"Google Talk", u"xmpgoogle_stonline.png", 29,
     {kGoogleTalkDomain, nullptr}, kGoogleTalkHost, nullptr},
    {&JabberLiveJournalProtocolGuid, u"Live Journal", u"Live Journal", u"xmplj_stonline.png", 34,
     {kLiveJournalDomain, nullptr}, nullptr, nullptr},
    {&JabberVKontakteProtocolGuid, u"VKontakte", u"VKontakte", u"xmpvk_stonline.png", 39,
     {kVKontakteDomain, kVKontakteSecondDomain}, kVKontakteHost, nullptr},
};

// The program lists protocols in the order a plug-in reports them.
const int kDescriptionOrder[kJabberKindCount] = {
    JabberKindYol, JabberKindYandex, JabberKindGoogleTalk, JabberKindLiveJournal, JabberKindVKontakte, JabberKindXmpp,
};

// Positions here are the JabberImage values and each flavour's firstStatusImage: 0-4 are plain
// XMPP's status images, 5-15 the status overlays and 16-18 single images. Inserting or moving a
// name shifts every later index, so the enumeration, the flavour offsets and the count must move
// with it. Example: kind 5 starts at 39, so its online image (offset 2) is index 41.
constexpr const char16_t* kImageNamesBefore[] = {
    u"xmpxmpp_stoffline.png", u"xmpxmpp_stconnect.png", u"xmpxmpp_stonline.png", u"xmpxmpp_stifa.png",
    u"xmpxmpp_stnotinlist.png", u"yol_stinvis.png", u"yol_stfreeforchat.png", u"yol_stevil.png",
    u"yol_stdepression.png", u"yol_stathome.png", u"yol_statwork.png", u"yol_stlunch.png", u"yol_staway.png",
    u"yol_stna.png", u"yol_stoccupied.png", u"yol_stdnd.png", u"yol_cmn_connect.png", u"proto_optadvanced.png",
    u"proto_mailboxfull.png",
    // 19-43: the status images of the preset flavours
    u"xmpyol_stoffline.png", u"xmpyol_stconnect.png", u"xmpyol_stonline.png", u"xmpyol_stifa.png",
    u"xmpyol_stnotinlist.png", u"xmpyandex_stoffline.png", u"xmpyandex_stconnect.png", u"xmpyandex_stonline.png",
    u"xmpyandex_stifa.png", u"xmpyandex_stnotinlist.png", u"xmpgoogle_stoffline.png", u"xmpgoogle_stconnect.png",
    u"xmpgoogle_stonline.png", u"xmpgoogle_stifa.png", u"xmpgoogle_stnotinlist.png", u"xmplj_stoffline.png",
    u"xmplj_stconnect.png", u"xmplj_stonline.png", u"xmplj_stifa.png", u"xmplj_stnotinlist.png",
    u"xmpvk_stoffline.png", u"xmpvk_stconnect.png", u"xmpvk_stonline.png", u"xmpvk_stifa.png",
    u"xmpvk_stnotinlist.png",
    // 44-48
    u"proto_authrequired.png", u"proto_authrequest.png", u"proto_authaccept.png", u"proto_authdecline.png",
    u"proto_balloon.png",
};
// 49-85 follow: the extended-status mark, "none" and the statuses.
constexpr auto kImageNames = XStatusImages::ImageFilesWith(kImageNamesBefore);
// Stops the build unless the appended extended-status names bring the table to exactly
// kJabberImageCount (49 here plus 37), which keeps JabberImgXStatusFirst and kJabberXStatusCount
// right.
static_assert(kImageNames.size() == kJabberImageCount);

// Per status, in status order: the string id of its name and its icon as
// {status image offset from the flavour's first, shared overlay or -1}.
struct StatusRow {
    // A JabberStringId, handed to the caller's text function.
    int nameId;
    // Offset 0-4 added to the flavour's firstStatusImage.
    int statusImage;
    // An absolute table index shared by all flavours and drawn over the status image.
    int overlay;
};

// Row i describes status i, so the rows must follow the status enumeration. Example: Away is row
// 11, so its overlay is 11 + 1 = 12, the away image. Invisible and InvisibleForAll both carry the
// overlay at 5, the first over the online image, the second over the flavour's own image at offset
// 3.
const StatusRow kStatusRows[Protocols::StatusCount] = {
    {JabberStrOffline, JabberImgStatusOffline, -1},
    {JabberStrConnection, JabberImgStatusConnect, -1},
    {JabberStrOnline, JabberImgStatusOnline, -1},
    {JabberStrInvisible, JabberImgStatusOnline, JabberImgInvisible},
    {JabberStrInvisibleForAll, JabberImgStatusInvisibleForAll, JabberImgInvisible},
    {JabberStrFreeForChat, JabberImgStatusOnline, Protocols::FreeForChat + 1},
    {JabberStrEvil, JabberImgStatusOnline, Protocols::Evil + 1},
    {JabberStrDepression, JabberImgStatusOnline, Protocols::Depression + 1},
    {JabberStrAtHome, JabberImgStatusOnline, Protocols::AtHome + 1},
    {JabberStrAtWork, JabberImgStatusOnline, Protocols::AtWork + 1},
    {JabberStrLunch, JabberImgStatusOnline, Protocols::Lunch + 1},
    {JabberStrAway, JabberImgStatusOnline, Protocols::Away + 1},
    {JabberStrNotAvailable, JabberImgStatusOnline, Protocols::NotAvailable + 1},
    {JabberStrOccupied, JabberImgStatusOnline, Protocols::Occupied + 1},
    {JabberStrDoNotDisturb, JabberImgStatusOnline, Protocols::DoNotDisturb + 1},
};

// The status menu, top to bottom; -1 is a separator.
const int kStatusMenu[] = {
    Protocols::FreeForChat, Protocols::Evil,        Protocols::Depression,   Protocols::AtHome,
    Protocols::AtWork,      -1,                     Protocols::Lunch,        Protocols::Away,
    Protocols::NotAvailable, Protocols::Occupied,   Protocols::DoNotDisturb, -1,
    Protocols::Online,      Protocols::Invisible,   Protocols::InvisibleForAll, -1,
    Protocols::Offline,
};

// Callers must pass a non-empty array. An index at or past the end is clamped to the last id, so a
// table cut short still yields an id. Example: 20 ids and index 41 give the id at 19.
unsigned int ImageIdAt(const CYolArray<unsigned int>& imageIds, int index) {
    return imageIds[index < imageIds.Count() ? index : imageIds.Count() - 1];
}


}  // namespace

// Out-of-range kinds fall to plain XMPP instead of reading past kFlavours, so any int may be
// passed.
const JabberFlavour& GetJabberFlavour(int kind) {
    if (kind < 0 || kind >= kJabberKindCount)
        kind = JabberKindXmpp;
    return kFlavours[kind];
}

// Linear search comparing GUID values. Plain XMPP's own GUID matches at kind 1, and a GUID
// matching nothing falls to kind 1 as well.
int JabberKindOf(const YOL_GUID& protocol) {
    for (int kind = 0; kind < kJabberKindCount; ++kind)
        if (*kFlavours[kind].protocol == protocol)
            return kind;
    return JabberKindXmpp;
}

// The services manager is not used. Each preset flavour gets an "@domain" login suffix per
// non-null domain, so a two-domain flavour offers two suffixes and plain XMPP none.
void GetJabberProtocols(Services::CServicesManager*, CYolArray<Protocols::ProtocolInfo>& out) {
    for (int kind : kDescriptionOrder) {
        const JabberFlavour& flavour = kFlavours[kind];
        Protocols::ProtocolInfo info =
            Protocols::DescribeProtocol(*flavour.protocol, flavour.iconFile, u"Jabber", flavour.displayName, u"Jabber");
        for (const char16_t* domain : flavour.domains) {
            if (domain == nullptr)
                continue;
            CYolString suffix(u"@");
            suffix += domain;
            info.loginSuffixes.Add(suffix);
        }
        out.Add(info);
    }
}

// Any index outside 0-85 answers an empty string instead of reading past the table.
CYolString GetStatusImageName(int index) {
    if (index < 0 || index >= kJabberImageCount)
        return {};
    return CYolString(kImageNames[index]);
}

// Builds StatusCount entries in status order. The status image index is first + row.statusImage,
// and the overlay index is used as it stands. Example: kind 0 (first 19) gives Away the ids at 21
// and 12. With no ids, entries keep their names but get no icon, and ImageIdAt never sees an empty
// array.
CYolArray<Protocols::StatusInfo> BuildJabberStatusList(int kind, const CYolArray<unsigned int>& imageIds,
                                                       const std::function<CYolString(int)>& text) {
    const int first = GetJabberFlavour(kind).firstStatusImage;
    CYolArray<Protocols::StatusInfo> list;
    list.SetGrowStep(Protocols::StatusCount);
    for (int status = 0; status < Protocols::StatusCount; ++status) {
        const StatusRow& row = kStatusRows[status];
        Protocols::StatusInfo entry(static_cast<Status>(status), text(row.nameId));
        if (imageIds.Count() > 0) {
            entry.icon.Add(ImageIdAt(imageIds, first + row.statusImage));
            if (row.overlay >= 0)
                entry.icon.Add(ImageIdAt(imageIds, row.overlay));
        }
        list.Add(entry);
    }
    return list;
}

// Walks kStatusMenu rather than the list, so that table sets the order and separators, and
// Connecting, absent from it, never shows. A status missing from `statuses` still gets an item,
// with an empty icon and name. The account id is unused: the item's command and context both carry
// the status, and only the item equal to markedStatus is checked.
void FillJabberStatusMenu(CYolMenuInfo& menu, const CYolArray<Protocols::StatusInfo>& statuses,
                          const CYolString& title, unsigned int /*accountId*/, int markedStatus) {
    menu.title = CYolFormatString(title);
    for (int status : kStatusMenu) {
        if (status < 0) {
            menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
            continue;
        }
        CYolArray<unsigned int> icon;
        CYolString name;
        // The first entry with the status wins.
        for (int i = 0; i < statuses.Count(); ++i) {
            if (statuses[i].status == status) {
                icon = statuses[i].icon;
                name = statuses[i].name;
                break;
            }
        }
        // The program calls the entry back with the account id it opened the menu for.
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, icon, CYolFormatString(name), status,
                                  Protocols::StatusMenuCallback, YolMenuContext(static_cast<unsigned int>(status)),
                                  status == markedStatus));
    }
}

// One item: the mailbox image and the open text, command 0, `open` called with `context`, never
// checked.
void FillJabberMailboxMenu(CYolMenuInfo& menu, const CYolString& title, const CYolString& openInbox,
                           unsigned int mailboxImageId, YolMenuCallback open, unsigned int context) {
    menu.title = CYolFormatString(title);
    CYolArray<unsigned int> image;
    image.Add(mailboxImageId);
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, image, CYolFormatString(openInbox), 0, open,
                              YolMenuContext(context), false));
}
