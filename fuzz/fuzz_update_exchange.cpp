// The update's reply loop on untrusted bytes: what the version server or
// the download server answers, from the first byte of the reply head to the
// close, through the exchange's own socket handler. The first byte chooses
// the exchange (a version check, a fresh download, or the resume of a
// package half there) and, with the second, the size of the reads the rest
// arrives in.
//
// Beyond memory safety: the exchange ends once, with an outcome, and a
// package is called ready only when the file holds every announced byte.

#include "CYolPath.h"
#include "CYolProgramUpdate.h"
#include "CYolUpdateSettings.h"
#include "CYolVersionCheck.h"
#include "FuzzSupport.h"
#include "InlineServicesManager.h"
#include "MemoryDatabase.h"
#include "RecordingSockets.h"
#include "YolGuids.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// Takes what the exchange tells its requester.
class Requester final : public Services::CEventsClient {
public:
    int OnEvent(const YOL_GUID&, int event, Services::CEventArg*, Services::CEventArg*) override {
        if (event == UI::UpdateEvent::VersionCheckDone || event == UI::UpdateEvent::ProgramUpdateDone)
            ++ends;
        return 0;
    }
    int ends = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const std::string& folder = [] () -> const std::string& {
        const std::string& made = Fuzz::ScratchFolder("fuzz_update_exchange");
        CYolPath::SetAppDir(CYolString::FromUtf8(made + "/"));
        return made;
    }();
    const int kind = data[0] % 3;
    const size_t chunk = 1 + (static_cast<size_t>(data[0] / 3) << 8 | data[1]) % 4096;
    const std::string_view reply(reinterpret_cast<const char*>(data + 2), size - 2);

    YolTest::InlineServicesManager services;
    YolTest::RecordingSockets sockets;
    MemoryDatabase database;
    services.RegisterService(DatabaseGuid, static_cast<Database::CYolDatabase*>(&database));
    database.SetString(ServicesManagerGuid, u"VerCheckHost", CYolString(u"127.0.0.1"));
    services.RegisterService(SocketsManagerGuid, static_cast<Sockets::CSocketsManager*>(&sockets));
    Requester requester;
    const unsigned int requesterKey = services.RegisterEventsClient(&requester, CYolString(u"Requester"));

    UI::CYolVersionCheck* check = nullptr;
    unsigned int exchange = 0;
    if (kind == 0) {
        check = UI::CYolVersionCheck::Start(&services, requesterKey);
        exchange = check != nullptr ? check->ClientKey() : 0;
    } else {
        if (kind == 2) {
            // Half a package of the same version is there: the download resumes.
            FILE* cab = std::fopen((folder + "/yolpda.cab").c_str(), "wb");
            if (cab == nullptr)
                std::abort();
            std::fwrite(std::string(4000, 'p').data(), 1, 4000, cab);
            std::fclose(cab);
            database.SetDword(ServicesManagerGuid, UI::kNewVersionKey, 2200);
            database.SetDword(ServicesManagerGuid, UI::kNewCabSizeKey, 10000);
        }
        UI::CYolProgramUpdate* update = UI::CYolProgramUpdate::Start(&services, requesterKey, 2200);
        exchange = update != nullptr ? update->ClientKey() : 0;
    }
    Fuzz::Check(exchange != 0 && !sockets.connects.empty());
    Sockets::CYolSocket* socket = sockets.connects.back().socket;
    const auto event = [&](int number, int value) {
        services.SendEvent(exchange, SocketsManagerGuid, number, new Services::CEventArg_Data<Sockets::CYolSocket*>(socket),
                           new Services::CEventArg_Data<int>(value), true);
    };
    event(Sockets::SocketEvent::ConnectResult, 0);
    for (size_t at = 0; at < reply.size(); at += chunk) {
        const std::string_view part = reply.substr(at, chunk);
        sockets.Queue(std::string(part));
        event(Sockets::SocketEvent::DataAvailable, static_cast<int>(part.size()));
    }
    event(Sockets::SocketEvent::Closed, 0);
    Fuzz::Check(requester.ends == 1);

    if (kind == 0) {
        Fuzz::Check(check->Outcome() != UI::TUpdateOutcome::Running);
        UI::CYolVersionCheck::Stop(check);
    } else {
        UI::CYolProgramUpdate* update = UI::CYolProgramUpdate::Current();
        Fuzz::Check(update != nullptr && update->Outcome() != UI::TUpdateOutcome::Running);
        if (update->Outcome() == UI::TUpdateOutcome::Ready) {
            unsigned long announced = 0;
            database.GetDword(ServicesManagerGuid, UI::kNewCabSizeKey, announced);
            std::error_code error;
            Fuzz::Check(std::filesystem::file_size(folder + "/yolpda.cab", error) == announced && !error);
        }
        UI::CYolProgramUpdate::Stop();
    }
    services.StopAllQueues();
    Fuzz::EmptyFolder(folder);
    return 0;
}
