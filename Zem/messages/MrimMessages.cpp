#include "MrimMessages.h"

#include "CYolTime.h"
#include "MrimOfflineMessage.h"
#include "MrimSmileys.h"
#include "PluginRedeliveryNames.h"
#include "ZemStrings.h"

#include <cstdlib>

namespace {

constexpr int kImageAuthAccept = 23;
constexpr int kImageWakeup = 25;
constexpr uint32_t kNoticeFlags = 0xFF;

// The wake-up's rich part: the Base64 of a zlib stream holding UL 2, an RTF
// document (code page 1251, Tahoma, ten colours, one protected paragraph)
// telling a receiver whose program cannot show the signal where to get one
// that can, and the background colour.
constexpr const char kWakeupRich[] =
    "eNptksFuAiEQhjemz9HMsU2swqqJ0Vdob16azAVZWIgsbIDt1ph9dgtaTa1eyPDNPz8zE0ZFUTyPiuKAPkqKzAZ9Onhb03JB"
    "sRJSknwaZmtKZrMDSmdj3JoUEJRWG5RcMR9ELMkcNky5hq2H4YDcGeeTENboRUWw9kJYglvTCXJC5WJxD391tFzew7MulZ1g"
    "lvzB6XrremtxVV/wRU8e46tNDh70fMG5mwG/tOh32lZz7DjFlvkKW++i4BF5WmveVKBL+HSdB572x3gExQIEYSPsXQcMerYT"
    "b10LQdeWmTH0SnOVcx6SVe1ZA5xZ6yIE5foJbFyqFv/Kwhi0DZEZk94y8OG22giQ3jWgYmzDajrdOzPRzbQ5p15kGgak86kd"
    "WylhqgApgHdtu+/XCUAeZnhKv+R4PBY/+QzBxw==";

std::string DecodeBase64(std::string_view text) {
    std::string copy(text);
    int length = 0;
    char* bytes = CYolString::Base64Decode(copy.c_str(), length);
    if (bytes == nullptr)
        return {};
    std::string out(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return out;
}

}  // namespace

CYolString DecodeMessageText(uint32_t flags, std::string_view bytes) {
    if ((flags & MrimFlag::kCp1251) || !(flags & MrimFlag::kUtf16))
        return From1251Bytes(bytes);
    return FromUtf16Bytes(bytes);
}

std::string MrimMessages::WakeupRichPart() { return std::string(kWakeupRich, sizeof(kWakeupRich)); }

const ZemContact* MrimMessages::Reachable(unsigned int contact) const {
    if (!context.loggedIn())
        return nullptr;
    return list.FindByItem(contact);
}

CYolString MrimMessages::AddressOf(unsigned int contact) {
    if (const ZemContact* listed = list.FindByItem(contact))
        return listed->address;
    return OutgoingReceiver(model, *this, admitted, contact);
}

bool MrimMessages::SendText(const Protocols::MessageInfo& message) {
    if (message.kind != Protocols::MessageKind::Text || !context.loggedIn())
        return false;
    const CYolString address = AddressOf(message.contactId);
    if (address.IsEmpty())
        return false;
    std::string body = MrimBodyWriter()
                           .UL(MrimFlag::kUtf16)
                           .LpsUtf8(address)
                           .LpsUtf16(message.text)
                           .LPS({})
                           .Take();
    if (!sink.SendPacket(MrimPacketType::Message, body, message.messageId))
        return false;
    sent.Wrote(message);
    return true;
}

void MrimMessages::SendTyping(unsigned int contact) {
    if (const ZemContact* c = Reachable(contact))
        sink.SendPacket(MrimPacketType::Message, MrimBodyWriter()
                                                     .UL(MrimFlag::kCp1251 | MrimFlag::kTyping)
                                                     .LpsUtf8(c->address)
                                                     .LPS(" ")
                                                     .UL(0)
                                                     .Take());
}

// A stranger's request reaches the user from a contact the server's list
// does not hold; the grant goes to its address all the same.
void MrimMessages::SendAuthorize(unsigned int contact) {
    if (!context.loggedIn())
        return;
    if (const CYolString address = AddressOf(contact); !address.IsEmpty())
        sink.SendPacket(MrimPacketType::Authorize, MrimBodyWriter().LpsUtf8(address).Take());
}

void MrimMessages::SendAuthorizationRequest(unsigned int contact, const CYolString& text) {
    const ZemContact* c = Reachable(contact);
    if (c == nullptr)
        return;
    const std::string block = MrimBodyWriter().UL(2).LpsUtf16(c->address).LpsUtf16(text).Take();
    sink.SendPacket(MrimPacketType::Message, MrimBodyWriter()
                                                 .UL(MrimFlag::kAuthorize | MrimFlag::kNoReceipt)
                                                 .LpsUtf8(c->address)
                                                 .LPS(ToBase64(block))
                                                 .Take());
}

void MrimMessages::SendWakeup(unsigned int contact) {
    if (const ZemContact* c = Reachable(contact))
        sink.SendPacket(MrimPacketType::Message, MrimBodyWriter()
                                                     .UL(MrimFlag::kWakeup | MrimFlag::kRich)
                                                     .LpsUtf8(c->address)
                                                     .LPS(" ")
                                                     .LPS(WakeupRichPart())
                                                     .Take());
}

void MrimMessages::OnIncoming(const MrimIncomingMessageView& view) {
    const Handled handled = HandleIncoming(view.from, view.flags, view.text, CYolString());
    if (handled.receipt && handled.MayForget() && !(view.flags & MrimFlag::kNoReceipt))
        sink.SendPacket(MrimPacketType::MessageReceived, MrimBodyWriter().LpsUtf8(view.from).UL(view.id).Take());
}

MrimMessages::Handled MrimMessages::HandleIncoming(const CYolString& from, uint32_t flags, std::string_view bytes,
                                                   const CYolString& offlineDate, const CYolString& redelivery) {
    CYolString text;
    Protocols::MessageKind kind = Protocols::MessageKind::Text;
    int image = -1;
    Handled handled;
    const bool rich = (flags & MrimFlag::kRich) != 0;
    if (!rich && (flags & MrimFlag::kAuthorize)) {
        const std::string block = DecodeBase64(bytes);
        MrimBodyReader request(block);
        uint32_t count = 0;
        if (request.UL(count) && count >= 2) {
            request.LPS();
            std::string_view reason = request.LPS();
            text = (flags & MrimFlag::kCp1251) ? From1251Bytes(reason) : FromUtf16Bytes(reason);
        }
        kind = Protocols::MessageKind::Authorization;
    } else if (!rich && !(flags & MrimFlag::kOffline) && (flags & (kNoticeFlags | MrimFlag::kTyping))) {
        // A set low byte marks a notice, not a text, unless the text was
        // stored offline; a typing notice may come with a clear low byte
        // (this client sends it so). A notice is never shown or receipted.
        if ((flags & MrimFlag::kTyping) && typing.Notice(from, context.now()))
            context.typingStarted();
        return handled;
    } else {
        text = DecodeMessageText(flags, bytes);
        handled.receipt = true;
        typing.MessageArrived(from);
    }
    if (flags & MrimFlag::kSystem)
        kind = Protocols::MessageKind::Notice;
    if (flags & MrimFlag::kWakeup) {
        kind = Protocols::MessageKind::Notice;
        image = context.imageId(kImageWakeup);
        text = context.uiString(ZemStrWakeupNotice);
    }
    // A cartoon is shown as a notice naming it, or not at all.
    if (flags & MrimFlag::kFlash)
        text = CartoonToText(text);
    if (!text.IsEmpty())
        text = ConvertSmileys(text);
    if (!offlineDate.IsEmpty()) {
        CYolString shown = CYolString(u"Offline message (");
        shown += offlineDate;
        shown += u")\r\n";
        shown += text;
        text = shown;
        kind = Protocols::MessageKind::Offline;
    }
    handled.delivered = Deliver(from, kind, image, text, redelivery);
    return handled;
}

unsigned int MrimMessages::ContactOf(const CYolString& from) {
    const ZemContact* contact = list.FindByAddress(from);
    return contact != nullptr ? contact->clItemId : 0;
}

unsigned int MrimMessages::AdmitStranger(const CYolString& from) {
    // The contact is the program's alone: the server's list is changed only
    // by the user.
    const unsigned int id = model.AddContact(0, from, from);
    if (id != 0) {
        Protocols::ContactStatusInfo status;
        list.BuildContactStatus(id, status);
        model.ShowContact(id, status);
    }
    return id;
}

PluginDelivered MrimMessages::Deliver(const CYolString& from, Protocols::MessageKind kind, int image,
                                     const CYolString& text, const CYolString& redelivery) {
    return DeliverIncomingMessage(
        model, *this, admitted,
        {from, kind, image, text, CYolString(), CYolTime(static_cast<unsigned int>(context.now())), redelivery});
}

void MrimMessages::OnOffline(const MrimOfflineMessageView& view) {
    const CYolString redelivery = PluginRedeliveryNames::OfId("offline", view.id);
    Handled handled;
    if (const auto& mail = view.mail)
        handled = HandleIncoming(From1251Bytes(mail->from), mail->flags, mail->text, From1251Bytes(mail->date),
                                 redelivery);
    // Deleted on the server whether it could be shown or not, so that it
    // does not come again at every login; only one the history could not
    // take is left there, to come again once it can. Its name is not
    // forgotten: the server names no other message so, and a deletion lost
    // on its way leaves it to come again.
    if (handled.MayForget())
        sink.SendPacket(MrimPacketType::DeleteOfflineMessage, view.id);
}

void MrimMessages::OnMessageStatus(const MrimMessageStatusView& view) {
    if (view.status == 0)
        sent.Took(view.sequence);
}

void MrimMessages::OnAuthorizeAck(const MrimAuthorizeAckView& view) {
    const CYolString& address = view.address;
    if (!list.AuthorizationGranted(address))
        return;
    const ZemContact* contact = list.FindByAddress(address);
    CYolString text = contact != nullptr ? contact->nick : address;
    text += u"\n";
    text += context.uiString(ZemStrAccepted);
    Deliver(address, Protocols::MessageKind::Text, context.imageId(kImageAuthAccept), text);
}
