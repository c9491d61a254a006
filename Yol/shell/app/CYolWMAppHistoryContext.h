#pragma once
// UI::CYolWMAppHistoryContext: what the history store asks of the program,
// answered from the contact-list model and the protocols manager (looked up
// on each call), the preferences and the message windows.
//
// Any thread may call it: messages are appended on the delivering account's
// thread. The preferences it answers are copies, taken on the UI thread
// whenever they may have changed (FollowPreferences), since the UI thread
// writes the preferences themselves without a lock.

#include "AppPorts.h"
#include "CHistoryContext.h"

#include <atomic>
#include <functional>

namespace Services {
class CServicesManager;
}

namespace UI {

struct TYolWMPrefs;

class CYolWMAppHistoryContext final : public CHistoryContext {
public:
    // `tell` shows the user the name of a file a damaged history was kept
    // in, `tellNotKept` that messages are not being kept (the folder, and
    // the errno saying why).
    using Teller = std::function<void(const CYolString& keptIn)>;
    using NotKeptTeller = std::function<void(const CYolString& folder, int error)>;

    CYolWMAppHistoryContext(Services::CServicesManager& services, const TYolWMPrefs& prefs,
                            MYolWMApp_MessageWindows* messageWindows, Teller tell, NotKeptTeller tellNotKept)
        : services(services),
          prefs(prefs),
          messageWindows(messageWindows),
          tell(std::move(tell)),
          tellNotKept(std::move(tellNotKept)) {
        FollowPreferences();
    }

    // Takes the history preferences as they are now; UI thread.
    void FollowPreferences();

    unsigned int GetItemAccount(unsigned int id) override;
    bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) override;
    unsigned int GetParentId(unsigned int id) override;
    void GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) override;
    CYolString GetAccountProtocolName(unsigned int accountId) override;
    CYolString GetAccountLogin(unsigned int accountId) override;
    unsigned char GetPreferenceByte(const CYolString& name) override;
    CYolString GetOwnName() override;
    void TellDamagedHistory(unsigned int contactId, const CYolString& keptIn) override;
    void TellNotKept(const CYolString& folder, int error) override;

private:
    Services::CServicesManager& services;
    const TYolWMPrefs& prefs;
    std::atomic<bool> saveHistory{true};
    std::atomic<bool> saveNotInList{true};
    MYolWMApp_MessageWindows* messageWindows;
    Teller tell;
    NotKeptTeller tellNotKept;
};

}  // namespace UI
