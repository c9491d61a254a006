#pragma once
// PluginFoundContact: what a search found about one user, written into the
// contact that the program's list keeps for the user's login: the listed
// contact when the account has one, else a temporary contact of the list.
//
// A temporary contact is the search's own and takes every value found. A
// listed contact keeps everything the program shows of it and takes only
// the values it lacks, so that a search never renames a listed contact nor
// empties or changes its details. An empty text is never written. A listed
// contact whose empty name a search filled is announced changed, so that
// the list and every other place that shows it read the name again.
//
// Runs on the account's queue thread, as the list port does.

#include "CYolString.h"
#include "PluginListPorts.h"

class PluginFoundContact {
public:
    PluginFoundContact(PluginListModel& list, const CYolString& login);

    // 0 when the list could not give one; the writes below then do nothing.
    unsigned int Id() const { return contact; }

    // The name the user sees ("CL Alias").
    void Name(const CYolString& name);
    void Text(const char16_t* key, const CYolString& value);
    void Number(const char16_t* key, unsigned int value);

private:
    PluginListModel& list;
    unsigned int contact;
    bool listed;
};
