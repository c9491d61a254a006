#pragma once
// What a row of the contact list shows, as the user reads it: a contact's
// name, a group's caption, an account's login; the kind's own text for rows
// that show no name. The control socket names rows by it.

#include "CYol_CLItemKinds.h"

namespace UI {

inline CYolString ListRowText(const CL::CYol_CLItem& row) {
    if (auto* contact = dynamic_cast<const CL::CYol_CLContactItem*>(&row))
        return contact->name;
    if (auto* group = dynamic_cast<const CL::CYol_CLGroupItem*>(&row))
        return group->Caption();
    if (auto* account = dynamic_cast<const CL::CYol_CLAccountItem*>(&row))
        return account->login;
    return row.GetText();
}

}  // namespace UI
