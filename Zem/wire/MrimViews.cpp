#include "MrimViews.h"

#include <utility>

namespace {

// The logout reason's bit for a login taken over by another computer.
constexpr uint32_t kLogoutElsewhere = 0x10;

CYolString DefaultNick(const CYolString& address) {
    int at = address.Find(0, CYolString(u"@"));
    return at >= 1 ? address.Substring(0, at) : address;
}

// A mask names the fields of each group or contact: 'u' a UL, 's' an LPS.
// Fields past those the list keeps are read and left out.
bool MaskTakesBytes(std::string_view mask) { return mask.find_first_of("us") != std::string_view::npos; }

ZemGroup ReadGroup(MrimBodyReader& body, std::string_view mask) {
    ZemGroup group;
    int numbers = 0;
    int strings = 0;
    std::string_view name;
    for (char letter : mask) {
        if (letter == 'u') {
            uint32_t value = 0;
            body.UL(value);
            if (numbers++ == 0)
                group.flags = value;
        } else if (letter == 's') {
            std::string_view text = body.LPS();
            if (strings++ == 0)
                name = text;
        }
    }
    group.name = (group.flags & ZemFlags::kUnicodeName) ? FromUtf16Bytes(name) : FromUtf8Bytes(name);
    return group;
}

// Fills `c`, a fresh contact already in its list: read in place, it is not
// moved once more.
void ReadContact(MrimBodyReader& body, std::string_view mask, ZemContact& c) {
    uint32_t* const numbers[] = {&c.flags, &c.groupIndex, &c.serverFlags, &c.status, &c.features};
    std::string_view strings[7];
    int numberCount = 0;
    int stringCount = 0;
    for (char letter : mask) {
        if (letter == 'u') {
            uint32_t value = 0;
            body.UL(value);
            if (numberCount < 5)
                *numbers[numberCount] = value;
            ++numberCount;
        } else if (letter == 's') {
            std::string_view text = body.LPS();
            if (stringCount < 7)
                strings[stringCount] = text;
            ++stringCount;
        }
    }
    c.address = FromUtf8Bytes(strings[0]);
    c.nick = (c.flags & ZemFlags::kUnicodeName) ? FromUtf16Bytes(strings[1]) : FromUtf8Bytes(strings[1]);
    c.phone = FromUtf8Bytes(strings[2]);
    c.statusUri = FromUtf8Bytes(strings[3]);
    c.statusTitle = FromUtf8Bytes(strings[4]);
    c.statusDescription = FromUtf8Bytes(strings[5]);
    c.userAgent = FromUtf8Bytes(strings[6]);
    if (c.nick.IsEmpty())
        c.nick = DefaultNick(c.address);
    if (c.groupIndex == 0xFFFFFFFF)
        c.groupIndex = 0;
    if (c.userAgent.IsEmpty())
        c.features = 0;
}

// The records left in the body, each gone over field by field without
// decoding anything, so that the table takes them without growing on the
// way; a record cut short is not counted. The mask takes bytes.
size_t CountRecords(MrimBodyReader body, std::string_view mask) {
    size_t count = 0;
    while (body.Remaining() > 0) {
        for (char letter : mask) {
            if (letter == 'u')
                body.Skip(4);
            else if (letter == 's')
                body.LPS();
        }
        if (body.Failed())
            break;
        ++count;
    }
    return count;
}

// The view, when the reader took every field it was asked for.
template <typename View>
std::optional<View> IfWhole(const MrimBodyReader& reader, View view) {
    if (reader.Failed())
        return std::nullopt;
    return view;
}

}  // namespace

std::optional<MrimHelloAckView> ReadHelloAck(std::string_view body) {
    MrimHelloAckView view;
    MrimBodyReader(body).UL(view.pingPeriod);
    return view;
}

std::optional<MrimLoginRejectView> ReadLoginReject(std::string_view body) {
    MrimBodyReader reader(body);
    MrimLoginRejectView view;
    view.reason = reader.LpsUtf8();
    if (reader.Failed())
        view.reason = CYolString();
    return view;
}

std::optional<MrimLogoutView> ReadLogout(std::string_view body) {
    uint32_t reason = 0;
    MrimBodyReader(body).UL(reason);
    return MrimLogoutView{(reason & kLogoutElsewhere) != 0};
}

std::optional<MrimConnectionParamsView> ReadConnectionParams(std::string_view body) {
    MrimConnectionParamsView view;
    if (!MrimBodyReader(body).UL(view.pingPeriod))
        return std::nullopt;
    return view;
}

std::optional<MrimIncomingMessageView> ReadIncomingMessage(std::string_view body) {
    MrimBodyReader reader(body);
    MrimIncomingMessageView view;
    reader.UL(view.id);
    reader.UL(view.flags);
    view.from = reader.LpsUtf8();
    view.text = reader.LPS();
    if (view.from.IsEmpty())
        return std::nullopt;
    return IfWhole(reader, view);
}

std::optional<MrimOfflineMessageView> ReadOfflineMessage(std::string_view body) {
    MrimBodyReader reader(body);
    MrimOfflineMessageView view;
    view.id = reader.Bytes(8);
    if (view.id.empty())
        return std::nullopt;
    reader.Skip(4);
    MrimOfflineMessage mail;
    if (ParseOfflineMessage(reader.Rest(), mail))
        view.mail = std::move(mail);
    return view;
}

std::optional<MrimMessageStatusView> ReadMessageStatus(const MrimPacket& packet) {
    MrimMessageStatusView view;
    view.sequence = packet.header.sequence;
    if (!MrimBodyReader(packet.body).UL(view.status))
        return std::nullopt;
    return view;
}

std::optional<MrimAuthorizeAckView> ReadAuthorizeAck(std::string_view body) {
    MrimBodyReader reader(body);
    MrimAuthorizeAckView view{reader.LpsUtf8()};
    return IfWhole(reader, view);
}

std::optional<MrimContactListView> ReadContactList(std::string_view data) {
    MrimBodyReader body(data);
    MrimContactListView view;
    if (!body.UL(view.result))
        return std::nullopt;
    if (view.result != 0)
        return view;
    uint32_t groupCount = 0;
    body.UL(groupCount);
    std::string_view groupMask = body.LPS();
    std::string_view contactMask = body.LPS();
    // Groups read with a mask that takes no bytes could never run out of
    // body, so only the count would end them: such a list is broken.
    if (body.Failed() || (groupCount > 0 && !MaskTakesBytes(groupMask)))
        return std::nullopt;
    // A count larger than the body is stopped by the first read that fails.
    for (uint32_t i = 0; i < groupCount && !body.Failed(); ++i) {
        ZemGroup group = ReadGroup(body, groupMask);
        if (body.Failed())
            break;
        group.index = i;
        view.groups.push_back(std::move(group));
    }
    // A mask that consumes nothing would never reach the end.
    const bool consumes = MaskTakesBytes(contactMask);
    if (consumes)
        view.contacts.reserve(CountRecords(body, contactMask));
    while (consumes && body.Remaining() > 0 && !body.Failed()) {
        ZemContact& contact = view.contacts.emplace_back();
        ReadContact(body, contactMask, contact);
        if (body.Failed()) {
            view.contacts.pop_back();
            break;
        }
        contact.serverId = 20 + static_cast<uint32_t>(view.contacts.size() - 1);
    }
    return view;
}

std::optional<MrimUserStatusView> ReadUserStatus(std::string_view body) {
    MrimBodyReader reader(body);
    MrimUserStatusView view;
    reader.UL(view.status);
    view.uri = reader.LpsUtf8();
    view.title = reader.LpsUtf16();
    view.description = reader.LpsUtf16();
    view.address = reader.LpsUtf8();
    reader.UL(view.features);
    view.userAgent = reader.LpsUtf8();
    if (view.address.IsEmpty())
        return std::nullopt;
    return view;
}

std::optional<MrimListAckView> ReadListAck(const MrimPacket& packet) {
    MrimBodyReader reader(packet.body);
    MrimListAckView view;
    view.sequence = packet.header.sequence;
    if (!reader.UL(view.result))
        return std::nullopt;
    reader.UL(view.newId);
    return view;
}

std::optional<MrimUserParamsView> ReadUserParams(std::string_view body) {
    MrimBodyReader reader(body);
    MrimUserParamsView view;
    while (reader.Remaining() > 0) {
        std::string key(reader.LPS());
        CYolString value = reader.LpsUtf16();
        if (reader.Failed())
            break;
        view.params.emplace(std::move(key), value);
    }
    return view;
}

std::optional<MrimMailboxStatusView> ReadMailboxStatus(std::string_view body) {
    MrimMailboxStatusView view;
    if (!MrimBodyReader(body).UL(view.unread))
        return std::nullopt;
    return view;
}

std::optional<MrimNewMailView> ReadNewMail(std::string_view body) {
    MrimBodyReader reader(body);
    uint32_t ignored = 0;
    reader.UL(ignored);
    MrimNewMailView view;
    view.sender = reader.Lps1251();
    view.subject = reader.Lps1251();
    return IfWhole(reader, view);
}

std::optional<MrimMailSessionView> ReadMailSession(std::string_view body) {
    MrimBodyReader reader(body);
    MrimMailSessionView view;
    if (!reader.UL(view.result))
        return std::nullopt;
    if (view.result == 1)
        view.key = reader.LpsUtf8();
    return IfWhole(reader, view);
}

std::optional<MrimDirectoryView> ReadDirectory(const MrimPacket& packet) {
    MrimDirectoryView view;
    view.sequence = packet.header.sequence;
    if (!ReadDirectoryAnswer(packet.body, view.answer))
        view.answer = MrimDirectoryAnswer{};
    return view;
}

std::optional<MrimProxyAnswer> ReadProxy(std::string_view body) { return ParseProxyPacket(body, false); }

std::optional<MrimProxyAnswer> ReadProxyAck(std::string_view body) { return ParseProxyPacket(body, true); }
