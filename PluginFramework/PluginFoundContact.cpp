/*
 * Writes what a search found into the list's contact for a login: a temporary contact takes every
 * value, while a listed one only gains what it lacks.
 */
#include "PluginFoundContact.h"

#include "ValueNames.h"

PluginFoundContact::PluginFoundContact(PluginListModel& list, const CYolString& login)
    : list(list), contact(list.TemporaryContact(login, {})), listed(contact != 0 && !list.IsTemporary(contact)) {}

void PluginFoundContact::Name(const CYolString& name) {
    if (contact == 0 || name.IsEmpty())
        return;
    // A temporary contact takes the alias as a plain value; a listed one gets it through SetAlias,
    // which announces the change, and only when its alias is empty.
    if (!listed)
        list.SetValue(contact, ValueName::Alias, name);
    else if (list.Alias(contact).IsEmpty())
        list.SetAlias(contact, name);
}

void PluginFoundContact::Text(const char16_t* key, const CYolString& value) {
    if (contact != 0 && !value.IsEmpty() && (!listed || list.Value(contact, key).IsEmpty()))
        list.SetValue(contact, key, value);
}

void PluginFoundContact::Number(const char16_t* key, unsigned int value) {
    unsigned int kept = 0;
    // ReadNumber answers false when the listed contact keeps no number, and only then is the found
    // number stored.
    if (contact != 0 && (!listed || !list.ReadNumber(contact, key, kept)))
        list.SetNumber(contact, key, value);
}
