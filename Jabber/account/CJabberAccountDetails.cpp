// The account's details slots: vCards of contacts and of the user, and the
// events that tell the program about them.

#include "CJabberAccount.h"

#include "JabberContactDetailsPanes.h"
#include "JabberOwnDetailsPanes.h"
#include "JabberSearchPanes.h"
#include "JabberSettingsPanes.h"
#include "YolTabDlg.h"

#include <memory>
#include <new>

namespace {

// The account's own channel for the publish the own-details dialog asks for
// from the user-interface thread.
constexpr YOL_GUID JabberDetailsGuid{0x3F1C8A52, 0x7D0B, 0x4E19, 0xA6, 0x4C, 0x2B, 0x91, 0xE0, 0x5D, 0x38, 0x7A};
// The only event the account posts on its details channel; OnDetailsEvent ignores any other
// number.
enum DetailsEvent : int { PublishVCardEvent = 1 };

// Hands each page made by `make` to the dialog's list; a page that could not
// be made is left out (the dialog shows the others).
template <typename... Pages, typename Make>
void AppendPanes(YolTabDlg::CDlgInfo* panes, Make&& make) {
    if (panes == nullptr)
        return;
    // Skips null pages, so a page NewPage could not allocate is simply missing from the dialog.
    auto add = [&](auto* page) {
        if (page != nullptr)
            panes->Add(page);
    };
    (add(make.template operator()<Pages>()), ...);
}

// Turns an allocation failure into nullptr; anything else the page's constructor throws still
// propagates.
template <typename Page, typename... Args>
Page* NewPage(Args&&... args) {
    try {
        return new Page(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Posted rather than published here: the dialog calls this from the user-interface thread, and the
// vCard is sent later from the account's queue thread.
void CJabberAccount::PublishVCard() { PostToSelf(JabberDetailsGuid, PublishVCardEvent); }

// Claims every event on the details channel, even one it does not act on; false leaves other
// channels to other handlers.
bool CJabberAccount::OnDetailsEvent(const YOL_GUID& channel, int event) {
    if (channel != JabberDetailsGuid)
        return false;
    // A publish asked for without a session is dropped, not kept for later.
    if (event == PublishVCardEvent && status.SignedIn())
        vcard.Publish();
    return true;
}

int CJabberAccount::CreateOwnDetailsPanes(YolTabDlg::CDlgInfo* panes) {
    // The request goes only on a session, but the panes are built either way, so the dialog still
    // opens offline.
    if (status.SignedIn())
        vcard.Request(GetOwnBareJid(), XmppVCard::kOwnTarget);
    AppendPanes<CEditGeneralPan, CEditHomePan, CEditWorkPan, CEditCompanyPan, CEditPhonesPan, CEditPersonalPan,
                CEditAboutPan>(panes, [this]<typename Page>() { return NewPage<Page>(this); });
    return 0;
}

int CJabberAccount::CreateContactDetailsPanes(unsigned int contact, YolTabDlg::CDlgInfo* panes) {
    // The contact number is the request's target; a contact with an empty list key gets no
    // request.
    if (status.SignedIn())
        if (const CYolString jid = contactList.Key(contact); !jid.IsEmpty())
            vcard.Request(jid, static_cast<int>(contact));
    AppendPanes<CViewGeneralPan, CViewHomePan, CViewWorkPan, CViewCompanyPan, CViewPhonesPan, CViewPersonalPan,
                CViewAboutPan>(panes, [this, contact]<typename Page>() { return NewPage<Page>(this, contact); });
    return 0;
}

int CJabberAccount::CreateSearchPanes(YolTabDlg::CDlgInfo* panes) {
    // Reset first, since all three pages get a pointer to this one shared params object.
    search.ResetParams();
    SearchParams* params = &search.Params();
    AppendPanes<CSearchByJidPan, CSearchByEmailPan, CSearchGlobalPan>(
        panes, [this, params]<typename Page>() { return NewPage<Page>(this, params); });
    return 0;
}

int CJabberAccount::CreateSettingsPanes(YolTabDlg::CDlgInfo* panes) {
    if (panes == nullptr)
        return 0;
    // The pages share one draft holding a copy of the settings, never `settings` itself.
    std::shared_ptr<XmppSettingsDraft> draft;
    try {
        draft = std::make_shared<XmppSettingsDraft>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    draft->settings = settings;
    draft->kind = kind;
    draft->online = status.Shown() != Protocols::Offline;
    // The expert page is made first because the account page takes it.
    auto* expert = NewPage<CExpertPan>(this, draft);
    auto* account = NewPage<CAccountPan>(this, draft, expert);
    if (account != nullptr)
        panes->Add(account);
    if (expert != nullptr)
        panes->Add(expert);
    // Only kind 0 gets the third page.
    if (kind == 0) {
        if (auto* advanced = NewPage<CAdvancedPan>(this, draft))
            panes->Add(advanced);
    }
    return 0;
}

int CJabberAccount::StartSearch(int page) {
    // Offline, the search ends at once with a result carrying no user.
    if (status.SignedIn())
        search.Start(page);
    else
        SearchResult(nullptr);
    return 0;
}

void CJabberAccount::ContactDetailsReady(unsigned int item) {
    SendAccountEvent(Protocols::AccountEvent::ContactDetailsReady, NewUIntEventArg(item));
}

void CJabberAccount::OwnDetailsReady() { SendAccountEvent(Protocols::AccountEvent::OwnDetailsReady); }

void CJabberAccount::SearchResult(const Protocols::UserInfo* user) {
    SendAccountEvent(Protocols::AccountEvent::SearchResult, user != nullptr ? NewUserInfoEventArg(*user) : nullptr);
}

void CJabberAccount::SearchFailed(const CYolString& why) {
    // A failure is an otherwise empty user record that carries the reason.
    Protocols::UserInfo end;
    end.failure = why;
    SearchResult(&end);
}
