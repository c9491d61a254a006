#pragma once
// Helpers every plug-in shares: its built-in English texts and the module
// handle under which its dialog templates and resources are registered.

#include "CYolString.h"
#include "PlatformTypes.h"
#include "ProtocolRecords.h"

#include <span>

namespace Protocols {

// The text of `id` from a plug-in's built-in table of UTF-8 texts indexed by
// id. An id outside the table, or an entry left null, answers false and
// leaves `out` as it was. A plug-in hands its language controller a
// two-line adapter over its own table:
//
//     bool RuvDefaultString(int id, CYolString& out) { return Protocols::GetDefaultUiString(ruvStrings, id, out); }
bool GetDefaultUiString(std::span<const char* const> table, int id, CYolString& out);

// One protocol as a plug-in lists it to the program: its id, the icon file
// in the plug-in's folder, the protocol family, this flavour's name and the
// plug-in's name; the authors are the project's.
ProtocolInfo DescribeProtocol(const YOL_GUID& id, const char16_t* iconFile, const char16_t* name,
                              const char16_t* displayName, const char16_t* pluginName);

// The row of `status` in a plug-in's status list, copied to `out`; false
// (and `out` untouched) when the list has none.
bool FindStatusIn(const CYolArray<StatusInfo>& list, int status, StatusInfo& out);

// Host names are one name in any case: a server typed in other letters is
// the same server.
bool SameHost(const CYolString& a, const CYolString& b);

// A calendar date as the program's date fields show it, day and month in two
// digits and the year in four ("04.05.1990"): a birthday is a day, with no
// time of day to show.
CYolString DateText(unsigned int year, unsigned int month, unsigned int day);

// This plug-in library's module: one per library, since the framework is
// linked into each one.
HINSTANCE GetPluginModule();

}  // namespace Protocols
