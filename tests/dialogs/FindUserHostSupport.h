#pragma once
// A host of the find-user dialog for the suites of the plug-ins' search
// pages: it keeps what the dialog said ("warning TEXT", "information
// TEXT"), opens a result's details through the test's function (none: it
// does nothing) and answers every other request as a user who declines.

#include "CContactList.h"
#include "CYolMenuInfo.h"
#include "CYolWMUI_FindUserDlg.h"
#include "MYolWMUI_FindUserHost.h"

#include <functional>
#include <string>
#include <vector>

namespace dialogs_test {

// "Send message" from the menu of the one result the search found: the
// contact whose chat opens, 0 when the search did not find exactly one.
inline unsigned int SendMessageFromTheOnlyResult(UI::CYolWMUI_FindUserDlg& d) {
    if (d.ResultCount() != 1)
        return 0;
    d.RunResultCommand(UI::CYolWMUI_FindUserDlg::ESendMessage, 0);
    return d.Result(0).contactId;
}

// The user's text as the chat hands it to the contact list; false when the
// list kept it back.
inline bool SendAsTheChat(CL::CContactList& list, unsigned int contact, const std::string& text, unsigned int id) {
    Protocols::MessageInfo message;
    message.messageId = id;
    message.text = CYolString::FromUtf8(text);
    return list.SendMessage(contact, &message, false);
}

class DetailsHost final : public UI::MYolWMUI_FindUserHost {
public:
    std::function<void(HWND, unsigned int)> details;
    std::vector<std::string> said;

    void ShowWarning(const CYolString& text) override { said.push_back("warning " + text.ToUtf8()); }
    void ShowInformation(const CYolString& text) override { said.push_back("information " + text.ToUtf8()); }
    void OpenChat(unsigned int) override {}
    void ShowContactDetails(HWND owner, unsigned int contact) override {
        if (details)
            details(owner, contact);
    }
    bool AskAddContact(HWND, unsigned int, const CYolArray<unsigned int>&, unsigned int&, CYolString&,
                       CYolString&) override {
        return false;
    }
    int PopupMenu(HWND, const CYolMenuInfo&, const RECT&, POINT) override { return -1; }
    void DrawImage(HDC, unsigned int, POINT) override {}
};

}  // namespace dialogs_test
