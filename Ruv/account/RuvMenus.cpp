/*
 * Builds the account's status, privacy, contact and quick menus from fixed tables and turns a
 * picked entry back into a call on the owner. Each entry's context comes from MenuChoiceContext
 * with the client key and a choice. MenuPicked either posts the choice as kMenuEvent or, for the
 * authorization request, first runs the reason dialog. Choose later decodes the posted choice
 * against the same tables, so table rows and choice offsets must stay in step.
 */
#include "RuvMenus.h"

#include "CAuthReasonDlg.h"
#include "CYolMenuInfo.h"
#include "PluginMenuChoice.h"
#include "RuvPaneTemplates.h"
#include "RuvPlugin.h"
#include "RuvStrings.h"
#include "YolGuids.h"

#include <atomic>
#include <cstdint>
#include <iterator>

namespace {

// MenuPicked is a free callback with no object, so the builders leave the services manager here.
// The builders run on the queue thread and the callback on the user-interface thread, hence the
// atomic. It holds the manager given to whichever menus object built last.
std::atomic<Services::CServicesManager*> menuServices{nullptr};


// On the user-interface thread: the user writes the reason, and only an
// accepted request reaches the account.
void AskAuthorization(Services::CServicesManager* services, unsigned int contact, void* context) {
    // The dialog starts from the default reason and edits it in place; a null manager or a
    // cancelled dialog posts nothing.
    CYolString reason = RuvPlugin::UiString(RuvStrDefaultAuthReason);
    EnsureRuvPaneTemplates();
    // The template's own title stays.
    const CAuthReasonDlg::TTexts texts{&RuvPlugin::UiString, CAuthReasonDlg::kOwnTitle, RuvStrAuthPrompt, RuvStrOk,
                                       RuvStrCancel};
    if (services != nullptr && CAuthReasonDlg::Run(services, kRuvAuthRequestTemplate, texts, reason))
        PostMenuText(services, RuvProtocolGuid, RuvMenus::kAuthReasonEvent, contact, context, reason);
}

// The callback of every entry; it returns 0 in each case and passes the entry's id on as the
// contact.
int MenuPicked(unsigned int id, void* context) {
    const auto word = reinterpret_cast<std::uintptr_t>(context);
    // The choice is compared in the context's upper 32 bits: kChoiceAuthRequest (0x300) opens the
    // dialog, any other value is posted as it stands.
    if (word >> 32 == RuvMenus::kChoiceAuthRequest)
        AskAuthorization(menuServices.load(), id, context);
    else
        PostMenuChoice(menuServices.load(), RuvProtocolGuid, RuvMenus::kMenuEvent, id, context);
    return 0;
}

// The status menu's order; separators go in before the entries at 5, 10
// and 13 (lunch, online, offline).
constexpr Protocols::Status kMenuStatuses[] = {
    Protocols::FreeForChat, Protocols::Evil,         Protocols::Depression, Protocols::AtHome,
    Protocols::AtWork,      Protocols::Lunch,        Protocols::Away,       Protocols::NotAvailable,
    Protocols::Occupied,    Protocols::DoNotDisturb, Protocols::Online,     Protocols::Invisible,
    Protocols::InvisibleForAll, Protocols::Offline};
// Inserted from the highest offset down so each insertion leaves the lower positions unmoved; in
// ascending order the separator at 5 would push the later two one entry too early.
constexpr size_t kSeparatorsBefore[] = {13, 10, 5};

// Caption string id, image index, and the mode number that the owner reports and Choose receives
// as kChoicePrivacy + mode.
constexpr struct {
    int caption;
    int image;
    uint8_t mode;
} kPrivacyModes[] = {
    {17, 57, 1}, {18, 58, 3}, {19, 59, 4}, {20, 60, 5}, {21, 61, 2},
};

// A row's position, not its list value, is what the list choices add to kChoiceListAdd or
// kChoiceListRemove.
constexpr struct {
    RuvPrivacyList list;
    int captionAdd;
    int captionRemove;
    int image;
} kPrivacyLists[] = {
    {RuvPrivacyList::Visible, 22, 23, 68},
    {RuvPrivacyList::Invisible, 24, 25, 69},
    {RuvPrivacyList::Ignore, 26, 27, 70},
};

constexpr int kImageXStatus = 20;
constexpr int kImageCheckStatus = 66;
constexpr int kImageAuthRequest = 67;

int Image(int index) { return static_cast<int>(RuvPlugin::ImageId(index)); }

// Gives -1 for a mode the table lacks.
int PrivacyImage(uint8_t mode) {
    for (const auto& row : kPrivacyModes)
        if (row.mode == mode)
            return Image(row.image);
    return -1;
}

}  // namespace

void RuvMenus::AddItem(CYolMenuInfo& menu, unsigned int clientKey, int caption, int image, unsigned int choice,
                       bool marked) {
    // Stored before the entry is added, so MenuPicked finds a manager when this entry is picked.
    menuServices.store(services);
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, Image(image), CYolFormatString(RuvPlugin::UiString(caption)),
                              0, MenuPicked, MenuChoiceContext(clientKey, choice), marked));
}

void RuvMenus::AccountMenu(unsigned int clientKey, unsigned int kind, CYolMenuInfo& menu) {
    // Any other kind, and kind 1 while the privacy icon has no place of its own, leaves the menu
    // untouched.
    if (kind == 0)
        StatusMenu(clientKey, menu);
    else if (kind == 1 && owner.MenuPrivacyInStatusBar())
        PrivacyMenu(clientKey, menu);
}

void RuvMenus::StatusMenu(unsigned int clientKey, CYolMenuInfo& menu) {
    menu.title = CYolFormatString(CYolString(u"Ruv ") + owner.MenuLogin());
    menuServices.store(services);
    // The menu may already hold entries, so separator offsets count from the first status entry.
    const int first = menu.Count();
    for (Protocols::Status value : kMenuStatuses) {
        Protocols::StatusInfo info;
        RuvPlugin::FindStatus(value, info);
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, info.icon, CYolFormatString(info.name), 0, MenuPicked,
                                  MenuChoiceContext(clientKey, kChoiceStatus + static_cast<unsigned int>(value)),
                                  value == owner.MenuMarkedStatus()));
    }
    for (size_t at : kSeparatorsBefore)
        menu.InsertAt(first + static_cast<int>(at), CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    // With its own status-bar icon the privacy menu comes through AccountMenu, so no sub-menu is
    // added here.
    if (owner.MenuPrivacyInStatusBar())
        return;
    CYolMenuInfo privacy;
    PrivacyMenu(clientKey, privacy);
    menu.Add(CYolMenuItemInfo(PrivacyImage(owner.MenuPrivacyMode()),
                              CYolFormatString(RuvPlugin::UiString(RuvStrPrivacyStatus)), privacy));
}

void RuvMenus::PrivacyMenu(unsigned int clientKey, CYolMenuInfo& menu) {
    for (const auto& row : kPrivacyModes)
        AddItem(menu, clientKey, row.caption, row.image, kChoicePrivacy + row.mode,
                owner.MenuPrivacyMode() == row.mode);
}

void RuvMenus::ContactMenu(unsigned int clientKey, unsigned int contact, CYolMenuInfo& menu) {
    if (!owner.MenuOnline())
        return;
    if (const std::optional<MRuvMenusOwner::Entry> entry = owner.MenuEntry(contact)) {
        if (entry->awaitsAuthorization) {
            menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
            AddItem(menu, clientKey, RuvStrAuthRequest, kImageAuthRequest, kChoiceAuthRequest);
        }
        // Offered only for offline contacts that await authorization or have group id 0.
        if (entry->status == Protocols::Offline && (entry->awaitsAuthorization || entry->groupId == 0)) {
            menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
            AddItem(menu, clientKey, RuvStrCheckStatus, kImageCheckStatus, kChoiceCheckStatus);
        }
    }
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    for (unsigned int i = 0; i < std::size(kPrivacyLists); ++i) {
        const auto& row = kPrivacyLists[i];
        const bool listed = owner.MenuOnPrivacyList(contact, row.list);
        // Example: a contact on the Ignore list, row 2, gets the remove caption and choice 0x410 +
        // 2 = 0x412, which Choose maps back to Ignore with add false.
        AddItem(menu, clientKey, listed ? row.captionRemove : row.captionAdd, row.image,
                (listed ? kChoiceListRemove : kChoiceListAdd) + i);
    }
}

void RuvMenus::QuickMenu(unsigned int clientKey, unsigned int contact, CYolMenuInfo& menu) {
    if (!owner.MenuListAvailable() || !owner.MenuOnline())
        return;
    const std::optional<MRuvMenusOwner::Entry> entry = owner.MenuEntry(contact);
    // Relies on the status order: only statuses comparing at or above Online, with an extended
    // status named, get the entry.
    if (entry && entry->status >= Protocols::Online && entry->hasXStatus)
        AddItem(menu, clientKey, RuvStrXStatusRequest, kImageXStatus, kChoiceXStatus);
}

void RuvMenus::Choose(unsigned int id, unsigned int choice) {
    // Status and privacy choices reach the owner even while offline.
    if (choice >= kChoiceStatus && choice <= kChoiceStatus + static_cast<unsigned int>(Protocols::DoNotDisturb)) {
        owner.MenuSetStatus(static_cast<Protocols::Status>(choice - kChoiceStatus));
        return;
    }
    // Modes 1 to 5 only; kChoicePrivacy itself falls through and does nothing.
    if (choice > kChoicePrivacy && choice <= kChoicePrivacy + 5) {
        owner.MenuSetPrivacyMode(static_cast<uint8_t>(choice - kChoicePrivacy));
        return;
    }
    // The session may have ended between the menu and the choice.
    if (!owner.MenuOnline())
        return;
    // The id is the contact; a choice that matches no branch does nothing.
    if (choice == kChoiceCheckStatus)
        owner.MenuCheckStatus(id);
    else if (choice == kChoiceXStatus)
        owner.MenuRequestXStatus(id);
    else if (choice >= kChoiceListAdd && choice < kChoiceListAdd + std::size(kPrivacyLists))
        owner.MenuChangePrivacyList(id, kPrivacyLists[choice - kChoiceListAdd].list, true);
    else if (choice >= kChoiceListRemove && choice < kChoiceListRemove + std::size(kPrivacyLists))
        owner.MenuChangePrivacyList(id, kPrivacyLists[choice - kChoiceListRemove].list, false);
}

void RuvMenus::RequestAuthorization(unsigned int contact, const CYolString& reason) {
    // The session may have ended while the user wrote.
    if (owner.MenuOnline())
        owner.MenuRequestAuthorization(contact, reason);
}
