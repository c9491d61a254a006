/*
 * Matches incoming get and set iqs against the responders registered so far, using the type bits,
 * the namespace of the first child and the name of the first child. Each match receives one
 * request that is built once for each offer.
 */
#include "CWorkQueue.h"

#include "JabberContacts.h"

// A null xmlns or element is stored as an empty string with its any flag set, so that entry
// matches every value.
void CWorkQueue::Register(XmppIqResponder& responder, int types, int fields, const char* xmlns,
                          const char* element) {
    registry.push_back(Entry{&responder, types, fields, xmlns ? CYolString::FromUtf8(xmlns) : CYolString(),
                             element ? CYolString::FromUtf8(element) : CYolString(), xmlns == nullptr,
                             element == nullptr});
}

bool CWorkQueue::Offer(const XmlNode& iq, int type) {
    const XmlNode* query = iq.GetFirstChild();
    CYolString queryName = query ? CYolString::FromUtf8(query->Name()) : CYolString();
    const CYolString* queryXmlns = query ? query->GetAttr("xmlns") : nullptr;

    IqRequest request;
    request.type = type;
    request.query = query;
    request.elementName = queryName;
    request.xmlns = queryXmlns;
    request.id = iq.GetAttr("id");
    const CYolString* from = iq.GetAttr("from");

    bool taken = false;
    // Every matching entry is called and they all share one request. A From, To or contact that is
    // filled in for an earlier entry stays filled in for the later ones.
    for (const Entry& entry : registry) {
        if ((entry.types & type) == 0)
            continue;
        if (!entry.anyXmlns && (!queryXmlns || *queryXmlns != entry.xmlns))
            continue;
        if (!entry.anyElement && (!query || queryName != entry.element))
            continue;
        if (entry.fields & IqField::From)
            request.from = from;
        if (entry.fields & IqField::To)
            request.to = iq.GetAttr("to");
        // The lookup uses the bare form of the sender. A result of 0 leaves the contact unset, so
        // the next entry that wants it looks it up again.
        if ((entry.fields & (IqField::From | IqField::Contact)) && from && request.contact == 0 && contactOf)
            request.contact = contactOf(BareJidCopy(*from));
        entry.responder->OnRequest(iq, request);
        taken = true;
    }
    // False means no entry matched, and DispatchIq then treats the iq as an answer or replies with
    // service-unavailable.
    return taken;
}
