// Ending a session: disconnect, stream errors, and the reconnection that
// follows a lost connection.

#include "CJabberAccount.h"
#include "CContactList.h"
#include "CYolClock.h"
#include "JabberPlugin.h"
#include "JabberStrings.h"
#include "XmppStreamError.h"
#include "YolGuids.h"


int CJabberAccount::Disconnect() {
    // What the server sent before the program ends the session goes to the
    // list first.
    if (status.SignedIn())
        connection.HandOverQueued();
    status.Drop();
    login.Stop();
    StopSignOnTimeout();
    connection.Drop();
    if (!status.ShowOffline())
        return 0;

    StopTimer(&CJabberAccount::KeepAlive, this);
    linkWatch.Stop();
    ReportStatus(Protocols::Offline);
    if (CL::CContactList* list = ContactListService()) {
        list->BeginUpdate();
        {
            CYolCriticalSection::Guard guard(contacts.Lock());
            for (int i = 0; i < contacts.Count(); ++i) {
                ContactRecord* contact = contacts.GetContactAt(i);
                if (!contact || contact->contactId == 0 || contact->summary.status == Protocols::Offline)
                    continue;
                contact->ClearResources();
                contact->summary.status = Protocols::Offline;
                Protocols::ContactStatusInfo info;
                BuildContactStatus(contact->contactId, &info);
                list->SetContactStatus(contact->contactId, info);
            }
        }
        list->EndUpdate();
    }
    pendingIqs.Clear();
    messages.SessionEnded();
    vcard.EndSession();
    transfers.EndSession();
    return 0;
}

void CJabberAccount::OnStreamError(const XmlNode& element) {
    if (element.ChildCount() == 0)
        return;
    const CYolString sentence = XmppStreamError::Sentence(element, &JabberPlugin::UiString);
    if (XmppStreamError::IsConflict(element)) {
        // Another session took our resource: reconnecting would only throw
        // it out in turn.
        Disconnect();
        ShowText(sentence);
    } else {
        // The server closes the stream next, and the reconnection that
        // follows may meet the same error again.
        ShowConnectFailure(sentence);
    }
    SendText("</stream:stream>");
    connection.EndSending();
}

void CJabberAccount::StartReconnect() {
    if (!settings.keepAlive)
        return;
    // One wait at a time: a new failure replaces the wait of an older one.
    StopReconnect();
    // Due a delay after the failure on the system's clock, which tests
    // replace.
    if (status.WaitToReconnect(CYolClock::Current().TickCount64() + reconnectDelay))
        reconnectDelay = DefaultReconnectDelay;
}

void CJabberAccount::StopReconnect() {
    status.StopWaiting();
}
