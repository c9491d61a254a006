#pragma once
// The name the program draws for an item of the contact list: its "CL
// Alias", else its login "SrvLogName". A contact whose name is empty (a
// network that keeps no nickname for it) still draws as something the user
// knows it by, wherever it is drawn: the list's rows and menus, the chat's
// tab and lines, the history, the notifications. A meta contact that has
// neither draws as its first sub-contact that has a name to draw.
//
// `Items` is anything that reads item strings and meta sub-contacts the way
// the contact list does: the list itself, or the history's view of it.

#include "CContactList.h"
#include "ValueNames.h"

namespace CL {

template <typename Items>
CYolString DrawnName(Items& items, unsigned int id) {
    for (const char16_t* key : {ValueName::Alias, ValueName::SrvLogName}) {
        CYolString name;
        if (items.GetItemString(id, CYolString(key), name) && !name.IsEmpty())
            return name;
    }
    if (IsMetaContactId(id)) {
        CYolArray<unsigned int> subs;
        items.GetMetaSubContacts(id, subs);
        for (unsigned int sub : subs)
            if (!IsMetaContactId(sub))
                if (CYolString name = DrawnName(items, sub); !name.IsEmpty())
                    return name;
    }
    return CYolString();
}

}  // namespace CL
