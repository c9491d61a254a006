#include "MrimViews.h"

#include <algorithm>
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

// A UL at `at`, with no check: the caller has seen its four bytes.
uint32_t LoadUl(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The contact mask read once for the whole list: a list brings a dozen
// fields for every contact, each taken here without going over the mask's
// letters again. A UL goes to the contact's numbers, an LPS to its texts, in
// their order; those past the ones the contact keeps are read into a spare
// place and left out.
class ContactLayout {
public:
    explicit ContactLayout(std::string_view mask) {
        uint32_t skip = 0;
        for (char letter : mask) {
            if (letter == 'u') {
                fields.push_back({false, static_cast<unsigned char>(std::min(numbers++, kNumbers))});
                skip += 4;
            } else if (letter == 's') {
                fields.push_back({true, static_cast<unsigned char>(std::min(texts++, kTexts))});
                textSkips.push_back(skip);
                skip = 0;
            }
        }
        tailSkip = skip;
    }

    bool TakesBytes() const { return !fields.empty(); }

    // Fills `c`, a fresh contact already in its list: read in place, it is
    // not moved once more. A contact cut short is left half read: the
    // caller drops it.
    void Read(MrimBodyReader& body, ZemContact& c) const {
        uint32_t spare = 0;
        uint32_t* const numberPlaces[kNumbers + 1] = {&c.flags,  &c.groupIndex, &c.serverFlags,
                                                      &c.status, &c.features,   &spare};
        std::string_view strings[kTexts + 1];
        // The fields are taken from the bytes left, one bounds check each;
        // the reader then steps over them, or fails when the record is cut.
        const std::string_view rest = MrimBodyReader(body).Rest();
        const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
        const size_t size = rest.size();
        size_t pos = 0;
        for (const Field& field : fields) {
            if (size - pos < 4) {
                body.Skip(static_cast<int>(size) + 1);
                return;
            }
            const uint32_t value = LoadUl(bytes + pos);
            pos += 4;
            if (!field.text) {
                *numberPlaces[field.place] = value;
                continue;
            }
            if (value > size - pos) {
                body.Skip(static_cast<int>(size) + 1);
                return;
            }
            if (value != 0)
                strings[field.place] = rest.substr(pos, value);
            pos += value;
        }
        body.Skip(static_cast<int>(pos));
        // The texts of a fresh contact are empty, and most of those the list
        // brings are too: only the others are decoded and set.
        auto set = [](CYolString& text, std::string_view bytes, bool utf16 = false) {
            if (!bytes.empty())
                text = utf16 ? FromUtf16Bytes(bytes) : FromUtf8Bytes(bytes);
        };
        set(c.address, strings[0]);
        set(c.nick, strings[1], (c.flags & ZemFlags::kUnicodeName) != 0);
        set(c.phone, strings[2]);
        set(c.statusUri, strings[3]);
        set(c.statusTitle, strings[4]);
        set(c.statusDescription, strings[5]);
        set(c.userAgent, strings[6]);
        if (c.nick.IsEmpty())
            c.nick = DefaultNick(c.address);
        if (c.groupIndex == 0xFFFFFFFF)
            c.groupIndex = 0;
        if (c.userAgent.IsEmpty())
            c.features = 0;
    }

    // The records left in the body, each gone over without decoding
    // anything, so that the table takes them without growing on the way; a
    // record cut short is not counted. Only the texts' counts are read: the
    // numbers between them are stepped over together. The mask takes bytes.
    size_t CountRecords(MrimBodyReader body) const {
        const std::string_view rest = body.Rest();
        const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
        const uint64_t size = rest.size();
        uint64_t pos = 0;
        size_t count = 0;
        while (pos < size) {
            for (uint32_t skip : textSkips) {
                if (size - pos < uint64_t(skip) + 4)
                    return count;
                pos += skip;
                const uint32_t length = LoadUl(bytes + pos);
                pos += 4;
                if (length > size - pos)
                    return count;
                pos += length;
            }
            if (size - pos < tailSkip)
                return count;
            pos += tailSkip;
            ++count;
        }
        return count;
    }

private:
    static constexpr int kNumbers = 5;
    static constexpr int kTexts = 7;
    struct Field {
        bool text;
        unsigned char place;
    };
    std::vector<Field> fields;
    int numbers = 0;
    int texts = 0;
    // The bytes of the ULs before each LPS, and after the last one.
    std::vector<uint32_t> textSkips;
    uint32_t tailSkip = 0;
};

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
    const ContactLayout layout(contactMask);
    const bool consumes = layout.TakesBytes();
    if (consumes)
        view.contacts.reserve(layout.CountRecords(body));
    while (consumes && body.Remaining() > 0 && !body.Failed()) {
        ZemContact& contact = view.contacts.emplace_back();
        layout.Read(body, contact);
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
