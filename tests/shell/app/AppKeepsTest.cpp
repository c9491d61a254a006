// What a kill must not take: the status the user chose is on disk the
// moment it changes, as any setting is. The account is the protocols
// manager's test plug-in, answering as scripted.

#include "AccountEvents.h"
#include "AppTestPluginSupport.h"
#include "CAccountSettingsStore.h"
#include "CRecord.h"
#include "CYolDatabaseImpl.h"
#include "YolGuids.h"

#include <functional>

namespace {

using namespace AppTest;

class AppKeeps : public AppOnTestPlugin {
protected:
    // The account's "Status" in the settings file as it is on disk now
    // (0xEE when it holds none).
    int StatusOnDisk() const {
        Database::CYolDatabaseImpl disk(nullptr, W(PathOf("settings.yol")));
        unsigned long size = 0;
        if (!disk.GetSize(ProtocolsManagerGuid, CYolString(u"Accounts data"), size) || size == 0)
            return 0xEE;
        Bytes bytes(size);
        disk.GetData(ProtocolsManagerGuid, CYolString(u"Accounts data"), bytes.data(), size);
        CYolArray<Database::CRecord> records;
        if (Database::UnpackRecords(records, bytes.data(), size) != size || records.Count() != 1)
            return 0xEE;
        Protocols::CAccountSettingsStore settings;
        unsigned char status = 0xEE;
        if (!settings.Unpack(records[0].GetData(), records[0].GetSize()))
            return 0xEE;
        settings.GetByte(CYolString(u"Status"), status);
        return status;
    }

    // The global status menu's entry of `status`, chosen as a tap chooses it.
    void ChooseGlobal(Protocols::Status status) {
        CYolMenuInfo menu;
        app->BuildStatusMenu(0, 0, menu);
        for (int i = 0; i < menu.Count(); ++i)
            if (menu[i].callback != nullptr && YolMenuContextValue(menu[i].context) == unsigned(status)) {
                app->ChooseStatusEntry(0, menu[i].callback, menu[i].context);
                return;
            }
        ADD_FAILURE() << "no entry for status " << status;
    }
};

// Chosen in a status menu, or turned by the account itself (signed in,
// imposed by its server, its login refused), the status the account stands
// for is in the settings file at once; the program's own start sets it
// again. With "Auto-connect on start" unticked nothing is set again, and
// nothing is kept either.
TEST_F(AppKeeps, TheStatusEachAccountStandsForIsOnDiskAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    const struct {
        const char* what;
        std::function<void()> act;
        Protocols::Status standsFor;
        Protocols::Status onDisk;
    } steps[] = {
        {"away chosen in the global status menu", [&] { ChooseGlobal(Protocols::Away); }, Protocols::Away,
         Protocols::Away},
        {"invisible imposed by the account's server", [&] { control->postStatus(account, Protocols::Invisible); },
         Protocols::Invisible, Protocols::Invisible},
        {"its login refused: nothing to get back", [&] { control->postStatus(account, Protocols::Offline); },
         Protocols::Offline, Protocols::Offline},
        {"online chosen, auto-connect unticked",
         [&] {
             app->Prefs().GlobAutoConnect = false;
             ChooseGlobal(Protocols::Online);
         },
         Protocols::Online, Protocols::Offline},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        control->SetAnswer(Protocols::AccountCommand::GetIntendedStatus, step.standsFor);
        step.act();
        // A choice is kept before it returns; an account's report once the
        // window hears of it.
        EXPECT_TRUE(PumpUntil([&] { return StatusOnDisk() == step.onDisk; })) << StatusOnDisk();
    }
}

}  // namespace
