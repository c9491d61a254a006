/*
 * Sends the account's searches and handles the meta service's answers. OnReply reads only the
 * common header, then hands the same frame to a handler for its data type, and each handler reads
 * it again with its own record. searchRequestId is set only when a search really went out, and
 * EndSearch clears it. That makes OnError and ConnectionEnded able to tell a running search from
 * none. Stored messages build up in storedNames and stored until the end marker.
 * DeleteStoredMessages then asks the server to delete them, and EndStoredMessages resets that
 * state for the next run.
 */
#include "RuvMetaService.h"

#include "CByteReader.h"
#include "CYolTimeZone.h"
#include "PluginFoundContact.h"
#include "RuvMetaRecords.h"
#include "RuvRecords.h"
#include "RuvStrings.h"
#include "RuvText.h"

#include <ctime>

namespace {

// The service's error code for a search it could not run.
constexpr uint16_t kSearchFailed = 2;

// The local fields of when a stored message was sent, normalised (a day
// past the month's end moves into the next) and with the weekday filled in.
std::tm SentTime(const CSnacOfflineMessage& message) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so a stored month of 1 becomes 0.
    when.tm_year = message.year - 1900;
    when.tm_mon = message.month - 1;
    when.tm_mday = message.day;
    when.tm_hour = message.hour;
    when.tm_min = message.minute;
    // -1 is the std::tm value for unknown daylight saving, so the conversion decides it and does
    // not take the field as given.
    when.tm_isdst = -1;
    CYolTimeZone::FromLocalFields(when);
    return when;
}

}  // namespace

void RuvMetaService::StartSearch(int page) {
    if (page == 0)
        request.kind = TSearchRequest::ByNumber;
    else if (page == 1)
        request.kind = TSearchRequest::ByEmail;
    else if (page == 2 || page == 3)
        request.kind = TSearchRequest::WhitePages;
    StartUserSearch();
}

void RuvMetaService::StartUserSearch() {
    // An own login that is not a number still lets the search go, with 0 as the owner number.
    const std::optional<uint32_t> own = RuvNumber(ports.ownLogin());
    const uint32_t ownNumber = own.value_or(0);
    // Two separate draws: the first is the SNAC request id that is kept to match errors, and the
    // second is cut to 16 bits for the meta sequence.
    const uint32_t requestId = sink.RandomRequestId();
    const auto sequence = static_cast<uint16_t>(sink.RandomRequestId());
    bool sent = false;
    switch (request.kind) {
    case TSearchRequest::ByNumber:
        // A zero number or an empty e-mail short-circuits before the send, so sent stays false and
        // the search ends at once below.
        sent = request.number != 0 &&
               sink.Send(CSearchByNumberPacket(sink.NextSequence(), requestId, ownNumber, sequence, request.number));
        break;
    case TSearchRequest::ByEmail:
        sent = !request.email.IsEmpty() &&
               sink.Send(CSearchByEmailPacket(sink.NextSequence(), requestId, ownNumber, sequence, request.email));
        break;
    case TSearchRequest::WhitePages:
        sent = sink.Send(CWhitePagesSearchPacket(sink.NextSequence(), requestId, ownNumber, sequence, request));
        break;
    // An unknown kind also sends nothing and ends the search immediately.
    default:
        break;
    }
    // The search window waits for its end; a search that never went out
    // must end too.
    if (sent)
        searchRequestId = requestId;
    else
        EndSearch();
}

void RuvMetaService::OnError(const RuvFrame& frame) {
    CByteReader payload = frame.Payload();
    unsigned short code = 0;
    if (!payload.Read16(code))
        return;
    // Code 2 ends the search even when its request id is another search's or no search is running.
    // A matching request id ends it whatever the code. In both cases the user sees the refusal
    // text.
    if (code == kSearchFailed || (searchRequestId && frame.requestId == *searchRequestId))
        EndSearch(ports.uiString(RuvStrSearchRefused));
}

void RuvMetaService::EndSearch(const CYolString& failure) {
    searchRequestId.reset();
    // An empty failure means a normal end, which is reported as a null result and not as a record.
    if (failure.IsEmpty()) {
        ports.searchResult(nullptr);
        return;
    }
    Protocols::UserInfo end;
    end.failure = failure;
    ports.searchResult(&end);
}

void RuvMetaService::OnReply(const RuvFrame& frame) {
    CSnacMetaReply reply;
    if (reply.Read(frame) == 0)
        return;
    switch (reply.dataType) {
    case RuvMeta::kStoredMessage:
        OnStoredMessage(frame);
        break;
    case RuvMeta::kStoredMessagesEnd:
        DeleteStoredMessages();
        break;
    case RuvMeta::kInfoReply:
        // An info reply is tried as a search hit first; a frame that CSnacSearchResult does not
        // read goes to the details component.
        if (CSnacSearchResult hit; hit.Read(frame) != 0)
            OnSearchHit(hit);
        else
            details.OnMetaInfoReply(frame);
        break;
    default:
        break;
    }
}

void RuvMetaService::OnStoredMessage(const RuvFrame& frame) {
    CSnacOfflineMessage message;
    // A message that does not read or has no text is neither delivered nor tracked.
    if (message.Read(frame) == 0 || message.text.IsEmpty())
        return;
    const std::tm sent = SentTime(message);
    // The redelivery name comes from the sender, the sent fields, type and flags, then the text.
    // With no zero padding, hour 9 and minute 5 give "9:5". The same message handed over again
    // yields the same text to name.
    const CYolString carried = CYolString::FromUtf8(
        std::to_string(message.sender) + " " + std::to_string(message.year) + "-" + std::to_string(message.month) +
        "-" + std::to_string(message.day) + " " + std::to_string(message.hour) + ":" +
        std::to_string(message.minute) + " " + std::to_string(message.messageType) + " " +
        std::to_string(message.messageFlags) + "\n") + message.text;
    const CYolString name = storedNames.Next(carried);
    const PluginDelivered delivered =
        ports.deliver(message.GetSenderText(), Protocols::MessageKind::Offline, -1,
                      RuvText::OfflineMessage(ports.uiString(RuvStrOfflineMessage), &sent, message.text), name);
    // One message not kept makes storedKept false and so stops the deletion of all of them. A kept
    // message whose contact is 0 is not recorded in stored.
    if (delivered.delivery == Protocols::Delivery::NotKept)
        storedKept = false;
    else if (delivered.contact != 0)
        stored.emplace_back(delivered.contact, name);
}

void RuvMetaService::DeleteStoredMessages() {
    const std::optional<uint32_t> own = RuvNumber(ports.ownLogin());
    // Redelivery names are forgotten only when the delete request was sent. EndStoredMessages runs
    // in every case.
    if (storedKept && own &&
        sink.Send(CMetaRequestPacket(sink.NextSequence(), sink.RandomRequestId(), *own, RuvMeta::kDeleteStoredMessages,
                                     static_cast<uint16_t>(sink.RandomRequestId()))))
        for (const auto& [contact, name] : stored)
            model.ForgetRedelivery(contact, name);
    EndStoredMessages();
}

void RuvMetaService::EndStoredMessages() {
    storedNames.Restart();
    stored.clear();
    storedKept = true;
}

void RuvMetaService::OnSearchHit(const CSnacSearchResult& hit) {
    const TFoundUser& found = hit.user;
    // A result that found nobody carries no number: no user to show. With
    // no list to hold a found user there is none either, but the last
    // result still ends the search the window waits on.
    if (found.number != 0 && model.Available()) {
        Protocols::UserInfo user;
        user.login = CYolString::FromUtf8(std::to_string(found.number));
        // A contact already in the list keeps its name.
        PluginFoundContact contact(model, user.login);
        user.contactId = contact.Id();
        // Status 0 shows offline, 1 shows online, and any other value shows the not-in-list image.
        const int image = found.status == 0 ? kImageOffline : found.status == 1 ? kImageOnline : kImageNotInList;
        user.imageIds.Add(ports.imageId(image));
        user.nick = found.nick;
        user.firstName = found.firstName;
        user.lastName = found.lastName;
        user.email = found.email;
        user.gender = found.gender;
        user.age = found.age;
        contact.Name(user.nick);
        ports.searchResult(&user);
    }
    // The last result ends the search with a null result, whether or not this hit was shown.
    if (hit.last)
        EndSearch();
}
