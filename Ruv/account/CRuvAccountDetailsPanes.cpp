// The account's details and search pages: which pages a dialog gets, and
// the details asked for as a details dialog opens.

#include "CRuvAccount.h"

#include "RuvDetailsPanes.h"
#include "RuvSearchPanes.h"

#include <memory>
#include <new>

namespace {

// Fills the own-details, contact-details and search tab dialogs with their pages. Each creator
// first asks the details or meta helper for current data, then loads the dictionaries, then adds
// its pages in a fixed order through AddPage. AddPage leaves out any page whose allocation fails
// and keeps the rest. All the search pages share one copy of the stored search request through a
// shared pointer, so they work on the same request object.
template <typename Page, typename... Args>
void AddPage(YolTabDlg::CDlgInfo* panes, Args... args) {
    try {
        panes->Add(new Page(args...));
    } catch (const std::bad_alloc&) {
        // A page that cannot be made is left out.
    }
}

}  // namespace

// A null dialog info adds no pages. Every path through the three creators answers 0, including a
// failed allocation.
int CRuvAccount::CreateOwnDetailsPanes(YolTabDlg::CDlgInfo* panes) {
    if (panes == nullptr)
        return 0;
    // The pages show what is stored; the answer fills them again.
    details.RequestOwnInfo();
    CRuvDictionaries::Load();
    AddPage<CRuvEditGeneralPan>(panes, this);
    AddPage<CRuvEditHomePan>(panes, this);
    AddPage<CRuvEditWorkPan>(panes, this);
    AddPage<CRuvEditCompanyPan>(panes, this);
    AddPage<CRuvEditPhonesPan>(panes, this);
    AddPage<CRuvEditPersonalPan>(panes, this);
    AddPage<CRuvEditOriginPan>(panes, this);
    AddPage<CRuvEditInterestsPan>(panes, this);
    AddPage<CRuvEditAboutPan>(panes, this);
    return 0;
}

int CRuvAccount::CreateContactDetailsPanes(unsigned int contact, YolTabDlg::CDlgInfo* panes) {
    if (panes == nullptr)
        return 0;
    // The request goes out before the pages are built, just as for the own details, so the answer
    // can refill the pages after they first show what is stored.
    details.RequestContactInfo(contact);
    CRuvDictionaries::Load();
    AddPage<CRuvViewGeneralPan>(panes, this, contact);
    AddPage<CRuvViewHomePan>(panes, this, contact);
    AddPage<CRuvViewWorkPan>(panes, this, contact);
    AddPage<CRuvViewCompanyPan>(panes, this, contact);
    AddPage<CRuvViewPhonesPan>(panes, this, contact);
    AddPage<CRuvViewPersonalPan>(panes, this, contact);
    AddPage<CRuvViewOriginPan>(panes, this, contact);
    AddPage<CRuvViewInterestsPan>(panes, this, contact);
    AddPage<CRuvViewAboutPan>(panes, this, contact);
    return 0;
}

int CRuvAccount::CreateSearchPanes(YolTabDlg::CDlgInfo* panes) {
    if (panes == nullptr)
        return 0;
    // The pages get one shared copy of meta's current request, not the request itself. If that
    // copy cannot be allocated, no search page is added at all.
    std::shared_ptr<TSearchRequest> request;
    try {
        request = std::make_shared<TSearchRequest>(meta.SearchRequest());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    CRuvDictionaries::Load();
    AddPage<CRuvSearchByNumberPan>(panes, this, request);
    AddPage<CRuvSearchByEmailPan>(panes, this, request);
    AddPage<CRuvSearchGlobal1Pan>(panes, this, request);
    AddPage<CRuvSearchGlobal2Pan>(panes, this, request);
    return 0;
}
