// The item commands of the contact-list window: what the item menus and the
// application's menus ask for, carried out with the dialogs the host opens
// and the contact-list model and protocols manager.
//
// They run with the list's lock free (the window hands them over only once
// it is released), so the list changes while their dialogs are up: a
// command acts on the ids it was given, and once its dialog is answered it
// acts only while its item is still in the list. The protocols manager
// drops what it is asked for an account that has gone.

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "CYol_CLEnvironment.h"
#include "CYolClock.h"
#include "CYolTime.h"
#include "CYolWMCL_Ctrl.h"
#include "UiHelpers.h"
#include "ValueNames.h"
#include "WindowSystem/MessageQueue.h"

#include <algorithm>

namespace UI_CL {

namespace {

constexpr const char16_t* kLoginKey = ValueName::SrvLogName;
constexpr const char16_t* kAliasKey = ValueName::Alias;
constexpr int kContactOnlineAlert = 2;
constexpr std::int64_t kLogonQuietSeconds = 120;

CL::CContactList* Model() { return CL::CYol_CLEnvironment::Model(); }
Protocols::CProtocolsManager* Manager() { return CL::CYol_CLEnvironment::Manager(); }

bool IsMetaGroup(unsigned int id) {
    CL::CContactList* model = Model();
    return model != nullptr && model->IsMetaGroup(id);
}

unsigned int AccountOf(unsigned int id) { return Model() != nullptr ? Model()->GetItemAccount(id) : 0; }

// Whether the group, contact, meta group or meta contact is still in the
// list: a meta contact shows while one of its contacts is listed.
bool StillListed(unsigned int id) {
    CL::CContactList* model = Model();
    if (model == nullptr)
        return false;
    if (model->IsMetaContact(id)) {
        CYolArray<unsigned int> subs;
        model->GetMetaSubContacts(id, subs);
        return subs.Count() > 0;
    }
    if (model->IsMetaGroup(id)) {
        CYolArray<unsigned int> groups;
        model->GetGroupIds(0, groups);
        return std::find(groups.begin(), groups.end(), id) != groups.end();
    }
    return model->GetItemAccount(id) != 0;
}

}  // namespace

void CYolWMCL_Ctrl::EditAccount(unsigned int account) { host.EditAccount(account); }

void CYolWMCL_Ctrl::NewGroup(unsigned int account) {
    CYolString name;
    if (!host.AskName(window, true, name) || name.Length() == 0)
        return;
    if (account != 0) {
        if (Protocols::CProtocolsManager* manager = Manager())
            manager->AddGroup(account, name);
    } else if (CL::CContactList* model = Model()) {
        model->AddMetaGroup(name, 0, true);
    }
}

void CYolWMCL_Ctrl::RenameGroup(unsigned int group) {
    CYolString name = CL::CYol_CLEnvironment::ItemString(group, kLoginKey);
    if (!host.AskName(window, true, name) || !StillListed(group))
        return;
    if (IsMetaGroup(group)) {
        Model()->RenameMetaGroup(group, name);
    } else if (Protocols::CProtocolsManager* manager = Manager()) {
        manager->RenameGroup(AccountOf(group), group, name);
    }
}

void CYolWMCL_Ctrl::DeleteGroup(unsigned int group) {
    // An account's group lives on its server: the account asks the server
    // and the list follows the answer. Taken out of the list alone, the
    // group would come back with the next sign-on.
    if (IsMetaGroup(group)) {
        Model()->RemoveMetaGroup(group);
    } else if (Protocols::CProtocolsManager* manager = Manager()) {
        manager->DeleteGroup(AccountOf(group), group);
    }
}

// A row asks for it under the lock (Enter, a double tap); the chat it opens
// comes once the lock is free.
void CYolWMCL_Ctrl::ActivateItem(unsigned int id, const Protocols::ContactStatusInfo& status) {
    WhenFree([this, id, status] {
        if (observer != nullptr)
            observer->OnItemActivated(id, status);
    });
}

void CYolWMCL_Ctrl::ActivateItem2(unsigned int id) {
    Protocols::ContactStatusInfo status;
    if (CL::CContactList* model = Model())
        model->GetItemStatus(status, id);
    ActivateItem(id, status);
}

void CYolWMCL_Ctrl::CopyLogin(unsigned int contact) {
    std::u16string login = CL::CYol_CLEnvironment::ItemString(contact, kLoginKey).ToU16();
    SetClipboardText(login.c_str(), static_cast<int>(login.size()));
}

void CYolWMCL_Ctrl::AddContact(unsigned int account, unsigned int group) { host.AddContact(account, group); }

void CYolWMCL_Ctrl::AddContactToGroup(unsigned int account, unsigned int contact) {
    host.AddContactFrom(account, contact);
}

void CYolWMCL_Ctrl::MoveContact(unsigned int contact) {
    CL::CContactList* model = Model();
    if (model == nullptr)
        return;
    unsigned int chosen = model->GetMetaContactOf(contact);
    if (!host.ChooseMetaContact(chosen, chosen) || !StillListed(contact))
        return;
    model->MoveContactToMetaContact(contact, chosen);
    // The row the user chose goes when its only contact joins another: the
    // choice goes with the contact. A contact split off into a meta contact
    // of its own leaves the chosen row where it is.
    if (chosen != 0)
        FollowRow(chosen);
}

void CYolWMCL_Ctrl::RenameItem(unsigned int id) {
    CYolString name = CL::CYol_CLEnvironment::ItemString(id, kAliasKey);
    if (!host.AskName(window, false, name) || !StillListed(id))
        return;
    CL::CContactList* model = Model();
    Protocols::CProtocolsManager* manager = Manager();
    if (model == nullptr)
        return;
    if (!model->IsMetaContact(id)) {
        if (manager != nullptr)
            manager->RenameContact(model->GetItemAccount(id), id, name);
        return;
    }
    model->RenameMetaContact(id, name);
    // A meta contact of one contact is that contact: its account learns the
    // name too.
    CYolArray<unsigned int> subs;
    model->GetMetaSubContacts(id, subs);
    if (subs.Count() == 1 && manager != nullptr)
        manager->RenameContact(model->GetItemAccount(subs[0]), subs[0], name);
}

void CYolWMCL_Ctrl::ShowContactDetails(unsigned int contact) { host.ShowContactDetails(contact); }

void CYolWMCL_Ctrl::DeleteContact(unsigned int id) {
    CL::CContactList* model = Model();
    if (model == nullptr)
        return;
    if (model->IsMetaContact(id)) {
        model->RemoveMetaContact(id);
    } else if (Protocols::CProtocolsManager* manager = Manager()) {
        manager->DeleteContact(model->GetItemAccount(id), id);
    }
}

void CYolWMCL_Ctrl::SendFile(unsigned int contact) {
    CYolString path;
    if (!host.ChooseFile(window, CYolString(u"*.*;"), path) || !StillListed(contact))
        return;
    if (CL::CContactList* model = Model())
        model->SendFile(contact, path);
}

void CYolWMCL_Ctrl::ShowHistory(unsigned int contact) { host.ShowHistory(contact); }

void CYolWMCL_Ctrl::OnContactOnline(unsigned int contact) {
    CL::CContactList* model = Model();
    Protocols::CProtocolsManager* manager = Manager();
    if (model == nullptr || manager == nullptr)
        return;
    if (model->IsMetaContact(contact)) {
        CYolArray<unsigned int> subs;
        model->GetMetaSubContacts(contact, subs);
        for (int i = 0; i < subs.Count(); ++i) {
            Protocols::ContactStatusInfo status;
            if (Protocols::IsConnectedStatus(model->GetItemStatus(status, subs[i]).status)) {
                contact = subs[i];
                break;
            }
        }
    }
    CYolTime logon;
    // Without a known logon time the account's age cannot be told; staying
    // quiet beats alerting for every contact of a fresh logon.
    if (manager->GetLogonDate(model->GetItemAccount(contact), logon) != 0)
        return;
    if (CYolClock::Current().Now() - static_cast<std::int64_t>(logon.GetUnixTime()) <= kLogonQuietSeconds)
        return;
    host.RaiseAlert(kContactOnlineAlert);
    host.ShowStatusNotification(contact);
}

}  // namespace UI_CL
