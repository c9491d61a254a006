#pragma once
// RuvPresence: the buddy family's arrival and departure notices. An
// arrival keeps the contact's user information (status, capabilities,
// direct-connection block, icon hash) on its list item and shows its new
// status; a departure shows it offline and ends its typing. A notice about
// a buddy whose add the server has not acknowledged yet is kept for it
// (CRuvServerList::Await); notices about other names outside the list are
// dropped. Runs on the account's queue thread.

#include "RuvFrame.h"
#include "RuvServerList.h"

#include <functional>

class RuvPresence {
public:
    // Called after an arrival was taken, for what reads the contact's
    // user information (client identification).
    using ArrivalHook = std::function<void(CRuvListItem&)>;
    RuvPresence(CRuvServerList& list, RuvListModel& model) : list(list), model(model) {}
    void SetArrivalHook(ArrivalHook hook) { onArrival = std::move(hook); }

    void OnArrived(const RuvFrame& frame);
    void OnDeparted(const RuvFrame& frame);

private:
    // The buddy's item, or the one kept aside while its add is awaited.
    CRuvListItem* ItemOf(const CYolString& name);

    CRuvServerList& list;
    RuvListModel& model;
    ArrivalHook onArrival;
};
