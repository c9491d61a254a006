// What a kill must not take: the status the user chose and the messages
// not read yet are on disk the moment they change, as any setting is, and
// a file that cannot take them is said then. The account is the protocols
// manager's test plug-in, answering as scripted.

#include "AccountEvents.h"
#include "AppTestPluginSupport.h"
#include "CAccountSettingsStore.h"
#include "CContactListImpl.h"
#include "CYol_CLItemKinds.h"
#include "CYol_CLRootItem.h"
#include "CRecord.h"
#include "CSocketsManagerImpl.h"
#include "CUnreadMessages.h"
#include "CYolDatabaseImpl.h"
#include "CoreServices.h"
#include "YolGuids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

    // The unread events the row of the contact or meta-contact is marked
    // with, in the view of the list that has it; -1 without a row.
    int UnreadInRow(unsigned int contact) {
        CL::CYol_CLRootItem* views = app->Views();
        auto held = views->Lock();
        std::function<int(CL::CYol_CLItem*)> find = [&](CL::CYol_CLItem* item) {
            for (; item != nullptr; item = item->next) {
                if (auto* row = dynamic_cast<CL::CYol_CLContactItem*>(item); row != nullptr && row->modelId == contact)
                    return row->pending.Count();
                if (const int below = find(item->FirstChild()); below >= 0)
                    return below;
            }
            return -1;
        };
        int found = -1;
        for (CL::CYol_CLItem* view : std::initializer_list<CL::CYol_CLItem*>{views->grouped, views->groupedMeta})
            found = std::max(found, find(view->FirstChild()));
        return found;
    }

    // The program quits and starts again on its data folder.
    // bob, listed on the account, has sent messages of these ids, each
    // "message ID"; the account answers with login alice after a restart.
    unsigned int BobSent(const std::vector<unsigned int>& ids) {
        Core::g_protocolsManager->SetAccountString(account, CYolString(u"SrvLogName"), CYolString(u"alice"), false);
        CL::CContactListImpl* model = Core::g_contactList;
        unsigned int bob = model->AddContact(account, group);
        model->SetItemString(bob, CYolString(u"SrvLogName"), CYolString(u"bob@test"));
        model->NotifyContactAdded(bob, Protocols::ContactStatusInfo());
        for (unsigned int id : ids) {
            Protocols::MessageInfo message;
            message.messageId = id;
            message.flags = -1;
            message.text = CYolString::FromUtf8("message " + std::to_string(id));
            model->ReceiveMessage(bob, message);
        }
        return bob;
    }

    // `between` runs while the program is down.
    void Restart(const std::function<void()>& between = {}) {
        app.reset();
        if (between)
            between();
        // The main window's end posted WM_QUIT, which the program's loop
        // would take as its last message.
        Platform::PumpMessages();
        MSG quit;
        PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        ports.calls.clear();
        // A manager of its own, as a new process has: the first one's queues
        // stopped with its core.
        app = std::make_unique<UI::CYolWMApp>(&start, ports.Ports(), restarted);
        ASSERT_TRUE(app->InitInstance(CYolString()));
        ASSERT_TRUE(PumpUntil([&] { return app->IsRunning(); })) << "the application did not start again";
        Platform::PumpMessages();
    }
    Services::CServicesManagerImpl restarted;

    // The warnings shown so far.
    std::vector<std::string> Warnings() const { return ports.Starting("Account warning"); }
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

// The extended status too, chosen from its cell and named in its dialog.
TEST_F(AppKeeps, TheExtendedStatusChosenIsOnDiskAtOnce) {
    Start();
    ports.dialogsAccept = true;
    ports.answerText = CYolString(u"Coding");
    app->OnStatusMenuChoice(0, 1, nullptr, 5);
    Database::CYolDatabaseImpl disk(nullptr, W(PathOf("settings.yol")));
    unsigned long id = 0;
    EXPECT_TRUE(disk.GetDword(ProtocolsManagerGuid, CYolString(u"XStatusCurrId"), id));
    EXPECT_EQ(id, 5u);
}

// A choice the settings file cannot take is said as it is made, with the
// file and why, every time, and once however many writes it takes; what the
// program writes of its own accord is said once, until a write gets
// through. The file in place stays whole.
TEST_F(AppKeeps, AChoiceTheSettingsFileCannotTakeIsSaidAsItIsMade) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    const std::string file = PathOf("settings.yol");
    // A folder in the file's place: the new copy cannot be renamed over it.
    // The start's own save, written from the manager's queue, may still
    // land between the two steps: its file then gives way to the folder.
    std::filesystem::rename(file, PathOf("settings.kept"));
    const Bytes before = ReadBytes(PathOf("settings.kept"));
    std::error_code failed;
    for (int tries = 0; tries < 10 && !std::filesystem::is_directory(file); ++tries) {
        std::filesystem::remove(file, failed);
        std::filesystem::create_directory(file, failed);
    }
    ASSERT_TRUE(std::filesystem::is_directory(file));
    const std::string said = "Account warning Yol could not write " + file + ": " + std::strerror(EISDIR) +
                             ". What changed holds until Yol ends, and is kept for the next start only if the file "
                             "can be written before then.";
    ports.calls.clear();
    control->SetAnswer(Protocols::AccountCommand::GetIntendedStatus, Protocols::Away);
    const struct {
        const char* what;
        std::function<void()> act;
        size_t said;
    } steps[] = {
        {"the program's own write", [] { Core::g_database->Save(); }, 1},
        {"the program's again", [] { Core::g_database->Save(); }, 1},
        {"sound off", [&] { app->OnMainMenuChoice(12); }, 2},
        {"sound on", [&] { app->OnMainMenuChoice(12); }, 3},
        {"away for every account", [&] { ChooseGlobal(Protocols::Away); }, 4},
        {"preferences: the connection page's write, then the dialog's", [&] { app->OnMainMenuChoice(0); }, 5},
    };
    // As the dialog's OK does: each page writes what it holds.
    ports.preferencesDialog = [](UI::TYolWMPrefs& prefs) {
        Sockets::ConnectionSettings connection;
        Core::g_socketsManager->GetSettings(connection);
        Core::g_socketsManager->SetSettings(connection);
        prefs.AlertSoundOn = prefs.AlertSoundOn != 0 ? 0 : 1;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(PumpUntil([&] { return Warnings().size() >= step.said; }));
        EXPECT_EQ(Warnings(), std::vector<std::string>(step.said, said));
    }
    std::filesystem::remove(file);
    std::filesystem::rename(PathOf("settings.kept"), file);
    EXPECT_EQ(ReadBytes(file), before);
}

// bob's messages, delivered as his account delivers them, are on disk as
// unread before the delivery returns; one the user reads leaves. After a
// restart, however the program ended, each one left shows unread again:
// its row marked, its line waiting for the chat, its notification put aside
// without a bubble; reading the chat takes them all.
TEST_F(AppKeeps, WhatWasNotReadShowsUnreadAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    BobSent({1, 2, 3});
    CL::CContactListImpl* model = Core::g_contactList;
    EXPECT_EQ(model->Unread().Count(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return app->PendingMessages().size() == 3; })) << app->PendingMessages().size();
    app->OnNotificationAnswer(2, 0);
    EXPECT_EQ(model->Unread().Count(), 2u);

    ASSERT_NO_FATAL_FAILURE(Restart());
    model = Core::g_contactList;
    std::vector<std::string> lines;
    for (const UI::CYolWMApp::PendingMessage& pending : app->PendingMessages())
        lines.push_back(pending.line.text.ToUtf8());
    EXPECT_EQ(lines, (std::vector<std::string>{"message 1", "message 3"}));
    const std::vector<std::string> aside = ports.Starting("KeepIncomingMessage");
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_NE(aside[1].find(" 27 "), std::string::npos) << aside[1];
    EXPECT_TRUE(ports.Starting("ShowIncomingMessage").empty());
    ASSERT_FALSE(app->PendingMessages().empty());
    const unsigned int tab = app->PendingMessages()[0].tab;
    EXPECT_TRUE(PumpUntil([&] { return UnreadInRow(tab) == 2; })) << UnreadInRow(tab);
    EXPECT_EQ(model->Unread().Count(), 2u);
    app->OnTabActivated(tab);
    EXPECT_EQ(model->Unread().Count(), 0u);
}

// The file kept bob's count of unread and only his newest text (as for a
// flood past its bound): after a start his row is marked and his chat shows
// all four below the new-messages line, the older three from the history,
// the one read before above it; reading the chat reads them all.
TEST_F(AppKeeps, UnreadTheFileKeptNoTextOfAreShownFromTheHistory) {
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    BobSent({1, 2, 3, 4, 5});
    CL::CContactListImpl* model = Core::g_contactList;
    const std::vector<std::string> said{"message 1", "message 2", "message 3", "message 4", "message 5"};
    ASSERT_TRUE(PumpUntil([&] { return app->PendingMessages().size() == 5; }));
    // Read before: the chat shows it above the line.
    app->OnNotificationAnswer(1, 0);

    ASSERT_NO_FATAL_FAILURE(Restart([&] {
        const Bytes bytes = ReadBytes(PathOf("unread.yol"));
        std::vector<CL::CUnreadMessages::Contact> file = CL::CUnreadMessages::Parse(bytes.data(), bytes.size());
        ASSERT_EQ(file.size(), 1u);
        ASSERT_EQ(file[0].count, 4u);
        file[0].texts.erase(file[0].texts.begin(), file[0].texts.end() - 1);
        const std::vector<unsigned char> cut = CL::CUnreadMessages::Pack(file);
        Put("unread.yol", Bytes(cut.begin(), cut.end()));
    }));
    model = Core::g_contactList;
    ASSERT_EQ(app->PendingMessages().size(), 1u);
    const unsigned int tab = app->PendingMessages()[0].tab;
    EXPECT_TRUE(PumpUntil([&] { return UnreadInRow(tab) == 1; })) << UnreadInRow(tab);
    EXPECT_EQ(model->Unread().Count(), 4u);

    ports.lines.clear();
    app->OnItemActivated(tab, Protocols::ContactStatusInfo());
    std::vector<std::string> shown;
    for (const auto& [in, line] : ports.lines)
        if (in == tab)
            shown.push_back(line.direction == MW::TYolWMMWMsg::ESeparator ? "--" : line.text.ToUtf8());
    EXPECT_EQ(shown, (std::vector<std::string>{said[0], "--", said[1], said[2], said[3], said[4]}));
    app->OnTabActivated(tab);
    EXPECT_EQ(model->Unread().Count(), 0u);
}

}  // namespace
