/*
 * Answers the notification bubbles' questions on demand from whatever the program has running: the
 * services manager's contact list and protocols manager, the application's main window and tool
 * set, and the current smiley set. The host keeps no state of its own beyond the alerts port it
 * borrows for the LED. RunningProgramApp guards every call that needs the main window or the
 * tools, so those calls yield empty text, false or nothing at all until the application is up.
 * While a host lives, its static DrawSmiley is the platform's bubble picture drawer.
 */
#pragma once
// What the notification bubbles ask of the program: the core's contact list
// and protocols manager, the main window, the skin pictures, the language
// and the smiley set the message windows draw from.

#include "AppServices.h"
#include "CServicesManagerImpl.h"
#include "CYolBrowserLauncher.h"
#include "CYolProgramPorts.h"
#include "CYolWMAlert_Dispatcher.h"
#include "CYolWMApp.h"
#include "CYolWMSmile_Set.h"
#include "CYolWMUI_Tools.h"
#include "DrawnName.h"
#include "MYolWMAlert_NotificationsHost.h"
#include "Shell/ShellNotification.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"

#include <string>
#include <string_view>

namespace UI {

// The running application with its main window and tool set, or null.
inline CYolWMApp* RunningProgramApp() {
    CYolWMApp* app = CYolWMApp::Instance();
    // Both the window and the tool set are checked because callers such as DrawSkinImage and
    // UiString use app->Tools() without checking it again.
    return app != nullptr && app->GetWindow() != nullptr && app->Tools() != nullptr ? app : nullptr;
}

class CYolProgramNotificationsHost final : public Alert::MYolWMAlert_NotificationsHost {
public:
    // While the host lives, the bubbles draw their pictures through it.
    explicit CYolProgramNotificationsHost(CYolProgramAlerts& alerts) : alerts(alerts) {
        // A static function is installed, so the drawer needs no pointer to this host.
        Platform::SetBubblePictureDrawer(&DrawSmiley);
    }
    ~CYolProgramNotificationsHost() { Platform::SetBubblePictureDrawer(nullptr); }
    // Copying is removed: each copy's destructor would reset the single global drawer.
    CYolProgramNotificationsHost(const CYolProgramNotificationsHost&) = delete;
    CYolProgramNotificationsHost& operator=(const CYolProgramNotificationsHost&) = delete;

    // A bubble's picture is a smiley of the current set, named by its file
    // as the bubble's markup gives it; its first frame is drawn.
    static bool DrawSmiley(const std::u16string& source, HDC dc, POINT at, SIZE& size) {
        // The markup may give the file as a URL; the prefix is stripped so that
        // "file:\\C:\s\1.gif" is compared as "C:\s\1.gif" against each smiley's File().
        static constexpr std::u16string_view kScheme = u"file:\\\\";
        std::u16string_view path(source);
        if (path.starts_with(kScheme))
            path.remove_prefix(kScheme.size());
        const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
        // While the set loads, every picture is reported missing rather than read from a set that
        // is only half built.
        if (set == nullptr || set->IsLoading())
            return false;
        for (int i = 0; i < set->Count(); ++i) {
            const Smile::CYolWMSmile* smiley = set->Get(i);
            if (smiley == nullptr || path != std::u16string_view(smiley->File().c_str()))
                continue;
            // The size is filled in even without a DC, so a caller can measure a picture first by
            // passing a null dc.
            smiley->GetSize(size);
            if (dc != nullptr)
                smiley->DrawFrame(0, dc, at);
            return true;
        }
        // The comparison is exact, so a path that differs from every smiley's file in any
        // character draws nothing.
        return false;
    }

    bool GetGlobalStatus(int& status) override {
        Protocols::Status value = Protocols::Offline;
        Protocols::CProtocolsManager* manager = ManagerOf(Services::CServicesManagerImpl::Instance());
        // A non-zero result from GetStatus counts as failure, and `status` is then left as the
        // caller had it.
        if (manager == nullptr || manager->GetStatus(0, value) != 0)
            return false;
        status = value;
        return true;
    }
    bool IsProgramActive() override {
        CYolWMApp* app = RunningProgramApp();
        if (app == nullptr)
            return false;
        // The walk climbs the owner chain from the foreground window, so a dialog owned by the
        // main window also counts as the program being active.
        for (HWND window = GetForegroundWindow(); window != nullptr; window = GetWindow(window, GW_OWNER))
            if (window == app->GetWindow())
                return true;
        return false;
    }
    bool DialogInFront() override {
        const HWND front = GetActiveWindow();
        const HWND owner = front != nullptr ? GetWindow(front, GW_OWNER) : nullptr;
        // A modal dialog disables its owner. A window with no owner, or with an enabled owner, is
        // not taken for a dialog.
        return owner != nullptr && !IsWindowEnabled(owner);
    }
    CYolString ContactName(unsigned int contactId) override {
        CL::CContactList* model = ModelOf(Services::CServicesManagerImpl::Instance());
        return model != nullptr ? CL::DrawnName(*model, contactId) : CYolString();
    }
    CYolString ContactAccount(unsigned int contactId) override {
        CYolString login;
        CL::CContactList* model = ModelOf(Services::CServicesManagerImpl::Instance());
        Protocols::CProtocolsManager* manager = ManagerOf(Services::CServicesManagerImpl::Instance());
        // The contact's account is looked up in the model and its login in the manager. Without
        // either of them the login stays empty.
        if (model != nullptr && manager != nullptr)
            manager->GetAccountLogin(login, model->GetItemAccount(contactId), false);
        return login;
    }
    void BlinkLed(bool on) override {
        // The dispatcher is made on first use, so before the application runs there is nothing to
        // blink.
        if (Alert::CYolWMAlert_Dispatcher* dispatcher = alerts.Dispatcher())
            dispatcher->BlinkLed(on);
    }
    void DrawSkinImage(int index, HDC dc, int x, int y) override {
        if (CYolWMApp* app = RunningProgramApp())
            app->Tools()->Images().Draw(index, dc, POINT{x, y}, 255);
    }
    // The set the message windows draw from. While it loads the codes stay
    // text, as they do without a set.
    bool SmileysReady() override {
        const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
        // Having no set counts as ready, since there is nothing to wait for.
        return set == nullptr || !set->IsLoading();
    }
    int SmileyCount() override {
        const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
        return set != nullptr ? set->Count() : 0;
    }
    CYolString SmileyPath(int index) override {
        const Smile::CYolWMSmile* smiley = Smiley(index);
        return smiley != nullptr ? smiley->File() : CYolString();
    }
    std::vector<CYolString> SmileyCodes(int index) override {
        std::vector<CYolString> codes;
        if (const Smile::CYolWMSmile* smiley = Smiley(index))
            for (int i = 0; i < smiley->Codes().Count(); ++i)
                codes.push_back(smiley->Codes()[i]);
        return codes;
    }
    CYolString UiString(int id) override {
        CYolString text;
        // Without a running application, the text comes back empty.
        if (CYolWMApp* app = RunningProgramApp())
            app->Tools()->Language().GetString(id, text);
        return text;
    }
    void OpenAddress(const CYolString& address) override { CYolBrowserLauncher::Launch(address); }

private:
    // Null when there is no current set.
    static const Smile::CYolWMSmile* Smiley(int index) {
        const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
        return set != nullptr ? set->Get(index) : nullptr;
    }

    // Borrowed, so the alerts port has to outlive this host.
    CYolProgramAlerts& alerts;
};

}  // namespace UI
