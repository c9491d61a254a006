#pragma once
// The dialog that moves a contact into a metacontact: a tree of the meta
// groups with their metacontacts (the contact's own one left out), topped by
// "New metacontact" when the contact shares its metacontact with others.
// Each metacontact reads as its name and the logins of the accounts its
// contacts are on, as the list by account shows them: the same contact on
// several networks is one name several times. OK takes the selected
// metacontact, or 0 for a new one; a meta group is refused: the dialog stays
// open and says, on a line below the tree, that a metacontact is to be
// chosen. OK with nothing chosen does nothing.
//
// UI thread only.

#include "CYolWMUI_SkinnedDlg.h"

#include <cstdint>

namespace CL {
class CContactList;
}

namespace Protocols {
class CProtocolsManager;
}

namespace UI {

class CYolWMUI_MoveContactDlg : public CYolWMUI_OkCancelDlg {
public:
    // `current`: the metacontact that holds the contact now. `manager` names
    // the accounts; without one the metacontacts read as their names alone.
    CYolWMUI_MoveContactDlg(CL::CContactList* list, unsigned int current,
                            Protocols::CProtocolsManager* manager = nullptr)
        : m_list(list), m_manager(manager), m_current(current)
    {
    }

    // Modal on template 102; 1 with `Chosen()` set, 2 cancelled.
    std::intptr_t DoModal(HWND parent);
    // The whole step of the contact list's command: true with the target.
    static bool Run(HWND parent, CL::CContactList* list, unsigned int current, unsigned int& chosen,
                    Protocols::CProtocolsManager* manager = nullptr);

    void OnInitDialog() override;
    int DoDataExchange(int save) override;
    void OnScreenSizeChanged() override;

    unsigned int Chosen() const { return m_chosen; }

    // Tree values besides metacontact ids.
    static constexpr LPARAM kNewMetaValue = -1;
    static constexpr LPARAM kMetaGroupValue = 0;

private:
    void Fill();
    void Layout();
    // The name the tree shows for a meta group or meta contact.
    CYolString Name(unsigned int id) const;
    // A meta contact's name and, in brackets, its accounts' logins.
    CYolString MetaContactLabel(unsigned int id) const;

    CL::CContactList* m_list;
    Protocols::CProtocolsManager* m_manager;
    unsigned int m_current;
    unsigned int m_chosen = 0;
};

} // namespace UI
