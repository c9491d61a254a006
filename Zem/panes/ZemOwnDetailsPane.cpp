/*
 * The own-details page enables its open button only while the shared link holds an address. A
 * click reads the link again and asks the account to open that address.
 */
#include "ZemOwnDetailsPane.h"

#include "CZemAccount.h"
#include "Controls/ControlButton.h"
#include "ZemPaneTemplates.h"

namespace {

constexpr CAccountSetsPan::TLabel kLabels[] = {{1005, 40}, {CZemOwnDetailsPan::kOpen, 41}};

}  // namespace

CZemOwnDetailsPan::CZemOwnDetailsPan(CZemAccount* account, std::shared_ptr<const ZemOwnDetailsLink> link)
    : CZemPan(account, 37, kZemOwnDetailsTemplate), link(std::move(link)) {}

int CZemOwnDetailsPan::DoDataExchange(int save) {
    if (save == 0) {
        SetLabels(kLabels, std::size(kLabels));
        // The page is filled again when the key arrives, so the button follows the link as of each
        // filling.
        EnableItem(kOpen, !link->Address().IsEmpty());
    }
    return 1;
}

void CZemOwnDetailsPan::OnCommand(unsigned short code, unsigned short id, HWND control) {
    if (id != kOpen || code != BN_CLICKED) {
        CZemPan::OnCommand(code, id, control);
        return;
    }
    // The session may have ended, or the key been spent, since the page was
    // filled.
    const CYolString address = link->Address();
    Protocols::CAccount* account = Account();
    // The button is disabled here so it is not offered again while there is nothing to open.
    if (address.IsEmpty() || account == nullptr) {
        EnableItem(kOpen, false);
        return;
    }
    account->SendAccountEvent(Protocols::AccountEvent::OpenUrl, account->NewStringEventArg(address));
}
