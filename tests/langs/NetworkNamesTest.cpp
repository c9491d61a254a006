// The networks as the user reads them: each plug-in reports its network by
// the name the program uses everywhere else, and no text the user reads (the
// built-in English tables, the shipped packs, the names the plug-ins report,
// the desktop entry) calls a network by a trade name.

#include "LangPackSupport.h"

#include "JabberProtocolInfo.h"
#include "RuvPlugin.h"
#include "TestSupport.h"
#include "YolGuids.h"
#include "ZemPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

using namespace LangTest;

CYolArray<Protocols::ProtocolInfo> ReportedNetworks() {
    CYolArray<Protocols::ProtocolInfo> out;
    RuvPlugin::DescribeProtocols(nullptr, out);
    ZemPlugin::DescribeProtocols(nullptr, out);
    GetJabberProtocols(nullptr, out);
    return out;
}

// Linear search by GUID. It returns a pointer into protocols, so the pointer is only good while
// that array lives unchanged. It gives the first match when ids repeat, and nullptr when no entry
// has the id.
const Protocols::ProtocolInfo* FindNetwork(const CYolArray<Protocols::ProtocolInfo>& protocols, const YOL_GUID& id) {
    for (int i = 0; i < protocols.Count(); ++i)
        if (protocols[i].id == id)
            return &protocols[i];
    return nullptr;
}

TEST(NetworkNames, EachPlugInReportsItsNetworkByTheProgramsName) {
    // One expected network: its GUID, then the name, display name and plug-in name it must report.
    // The display name may differ from the name, as it does for Jabber.
    struct Row {
        YOL_GUID id;
        const char* name;
        const char* displayName;
        const char* pluginName;
    };
    const Row rows[] = {
        {RuvProtocolGuid, "Ruv", "Ruv", "vanruv"},
        {ZemProtocolGuid, "Zem", "Zem", "zem"},
        {JabberProtocolGuid, "Jabber", "XMPP(Jabber)", "Jabber"},
    };
    const CYolArray<Protocols::ProtocolInfo> protocols = ReportedNetworks();
    for (const Row& row : rows) {
        // Labels any failure below with the row's name, so a broken row can be told from the
        // others.
        SCOPED_TRACE(row.name);
        const Protocols::ProtocolInfo* info = FindNetwork(protocols, row.id);
        // ASSERT ends the test here when a network is missing, before info is dereferenced.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Utf8Of(info->name), row.name);
        EXPECT_EQ(Utf8Of(info->displayName), row.displayName);
        EXPECT_EQ(Utf8Of(info->pluginName), row.pluginName);
    }
}

std::string LowerAscii(std::string text) {
    // std::tolower in the default locale changes only A to Z. UTF-8 bytes of 0x80 and above pass
    // through unchanged, so Cyrillic stays as written. The unsigned char parameter keeps negative
    // char values out of tolower.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The trade names, in ASCII lower case and as Russian writes them.
std::string TradeNameIn(const std::string& utf8) {
    // The ASCII names are searched in the lowered copy, so "ICQ" matches "icq". The Cyrillic forms
    // are searched in the raw text in three cases, since LowerAscii does not fold them. For
    // "Mail.Ru Agent" the result is "mail.ru", because it is tried first.
    const std::string lower = LowerAscii(utf8);
    for (const char* name : {"mail.ru", "icq", "agent"})
        if (lower.find(name) != std::string::npos)
            return name;
    for (const char* name : {"Агент", "агент", "АГЕНТ"})
        if (utf8.find(name) != std::string::npos)
            return name;
    return std::string();
}

TEST(NetworkNames, NoTextTheUserReadsCallsANetworkByATradeName) {
    std::string found;
    // Each hit adds a line naming where it was, which trade name and the whole text. The single
    // check at the end then reports every offender at once.
    const auto check = [&found](const std::string& where, const std::string& text) {
        const std::string name = TradeNameIn(text);
        if (!name.empty())
            found += where + " (" + name + "): " + text + "\n";
    };
    for (const PackCase& pack : kPacks) {
        LoadedPack russian(pack);
        ASSERT_TRUE(russian.Loaded()) << pack.component;
        const int count = EnglishCount(pack.english);
        // The ids run over the English table's count. The English text and the Russian text are
        // checked separately, and the Russian only where the pack has that id.
        for (int id = 0; id < count; ++id) {
            const std::string at = std::string(pack.component) + " " + std::to_string(id);
            CYolString english;
            if (pack.english(id, english))
                check(at + " English", english.ToUtf8());
            if (const auto translated = russian.Get(id))
                check(at + " Russian", *translated);
        }
    }
    const CYolArray<Protocols::ProtocolInfo> protocols = ReportedNetworks();
    for (int i = 0; i < protocols.Count(); ++i) {
        check("protocol name", Utf8Of(protocols[i].name));
        check("protocol display name", Utf8Of(protocols[i].displayName));
    }
    // Every line of the desktop entry is checked whole, keys included.
    std::ifstream desktop(std::string(YOL_SOURCE_DIR) + "/assets/Desktop/yol.desktop");
    ASSERT_TRUE(desktop.good());
    std::string line;
    while (std::getline(desktop, line))
        check("desktop entry", line);
    // Comparing with "" puts the collected report into the failure message.
    EXPECT_EQ(found, "");
}

}  // namespace
