/*
 * Small helpers shared by protocol plug-ins: built-in text lookup, a filled protocol record, date
 * text, a status row search, host comparison and the library's module handle.
 */
#include "PluginHelpers.h"

#include "WindowSystem/WindowModule.h"

#include <cstdio>
#include <cstring>

namespace Protocols {

bool GetDefaultUiString(std::span<const char* const> table, int id, CYolString& out) {
    // The sign is checked before the cast, so a negative id never wraps into a huge index.
    if (id < 0 || static_cast<size_t>(id) >= table.size() || table[id] == nullptr)
        return false;
    const char* text = table[id];
    out = CYolString(text, static_cast<int>(std::strlen(text)), YOL_CP_UTF8);
    return true;
}

ProtocolInfo DescribeProtocol(const YOL_GUID& id, const char16_t* iconFile, const char16_t* name,
                              const char16_t* displayName, const char16_t* pluginName) {
    ProtocolInfo info;
    info.id = id;
    info.iconFile = iconFile;
    info.name = name;
    info.displayName = displayName;
    info.authors = u"The Yol developers";
    info.pluginName = pluginName;
    return info;
}

CYolString DateText(unsigned int year, unsigned int month, unsigned int day) {
    char text[40];
    // Day first, so DateText(1990, 5, 4) gives "04.05.1990"; 40 bytes hold even three ten-digit
    // values.
    std::snprintf(text, sizeof text, "%02u.%02u.%04u", day, month, year);
    return CYolString(text, -1, YOL_CP_UTF8);
}

bool FindStatusIn(const CYolArray<StatusInfo>& list, int status, StatusInfo& out) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].status == status) {
            out = list[i];
            return true;
        }
    }
    return false;
}

bool SameHost(const CYolString& a, const CYolString& b) { return a.Compare(b) == 0; }

HINSTANCE GetPluginModule() {
    // A function-local static, built once on the first call, so every call answers the same
    // address.
    static Platform::Module module{"protocol plug-in"};
    return &module;
}

}  // namespace Protocols
