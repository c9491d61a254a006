#pragma once
// The application with an account of the protocols manager's test plug-in,
// which answers as the test scripts it (its status, its login, each
// command's answer).

#include "AppTestSupport.h"
#include "CContactListImpl.h"
#include "TestPluginControl.h"

#include <filesystem>
#include <fstream>

namespace AppTest {

class AppOnTestPlugin : public AppFixture {
protected:
    static constexpr const char* kGuid = "{5B0A3C21-7E4D-4F10-9C2B-3A1D6E8F0B47}";

    void PrepareFolder() override {
        std::filesystem::create_directories(PathOf("Protos/Test"));
        std::filesystem::copy_file(TEST_PLUGIN_PATH, PathOf("Protos/Test/Test.so"));
        std::ofstream(PathOf("Protos/Test/protocols.cfg"))
            << kGuid << "|Test family|Test display|Test|icon.png|\n";
    }
    // The account, on line, its login given, with a group.
    void StartOnLine() {
        Start();
        YOL_GUID guid;
        guid.SetString(CYolString::FromUtf8(kGuid));
        account = Core::g_protocolsManager->AddAccount(guid);
        ASSERT_NE(account, 0u);
        control = LoadedTestPluginControl(PathOf("Protos/Test/Test.so"));
        ASSERT_NE(control, nullptr);
        control->SetStatus(account, Protocols::Online);
        control->SetLogin(account, CYolString(u"alice"));
        group = Core::g_contactList->AddGroup(account);
        ASSERT_NE(group, 0u);
    }

    unsigned int account = 0;
    unsigned int group = 0;
    TestPlugin::Control* control = nullptr;
};

}  // namespace AppTest
