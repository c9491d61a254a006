#pragma once
// MrimMessages: everything that travels as an MRIM message: the user's
// texts and their delivery acknowledgements, received texts (online and
// kept offline in mail form) with their receipts, typing notices,
// authorization requests and grants, and the wake-up signal.
//
// Flags of a received message are read in one fixed order so that no
// notice is ever shown as text: a rich part marks a text; the
// authorization flag a request; the typing flag a notice (never text, never
// a receipt); everything else is a text. Texts of an authorization request
// are UTF-16LE unless the Windows-1251 flag is set, as the requests this
// plug-in sends are written.
//
// A received text is receipted, and a message kept offline deleted on the
// server, only once the program's list kept it (or nobody takes it): one it
// could not keep is left to the server, which delivers it again. An offline
// message comes again under its id, which the server gives no other: one
// the history already holds is not shown again, and deleted.
//
// It owns the table of sent texts waiting for their acknowledgement: each
// ends acknowledged or, when the session ends first, handed back as not
// sent with its whole text. It writes to its packet sink, reads the account's copy of the contact list
// and reaches the program's list through ZemListModel. Runs on the
// account's queue thread.

#include "CYolString.h"
#include "CZemContactList.h"
#include "MrimPacketSink.h"
#include "MrimViews.h"
#include "PluginMessageDelivery.h"
#include "PluginSentMessages.h"
#include "ProtocolRecords.h"
#include "ZemContactListPorts.h"
#include "ZemTyping.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace MrimFlag {
inline constexpr uint32_t kOffline = 0x1;
inline constexpr uint32_t kNoReceipt = 0x4;
inline constexpr uint32_t kAuthorize = 0x8;
inline constexpr uint32_t kSystem = 0x40;
inline constexpr uint32_t kRich = 0x80;
inline constexpr uint32_t kTyping = 0x400;
inline constexpr uint32_t kWakeup = 0x4000;
inline constexpr uint32_t kFlash = 0x8000;
inline constexpr uint32_t kUtf16 = 0x00100000;
inline constexpr uint32_t kCp1251 = 0x00200000;
}  // namespace MrimFlag

class MrimMessages final : private PluginMessageSenders {
public:
    struct Context {
        std::function<bool()> loggedIn;
        // The text of a string id in the plug-in's language.
        std::function<CYolString(int)> uiString;
        // The image id of an image index of the plug-in's list.
        std::function<int(int)> imageId;
        // Unix seconds of the injectable clock.
        std::function<int64_t()> now;
        // The typing table gained its first entry: the expiry timer starts.
        std::function<void()> typingStarted;
    };

    MrimMessages(MrimPacketSink& sink, CZemContactList& list, ZemListModel& model, ZemTyping& typing, Context context)
        : sink(sink), list(list), model(model), typing(typing), context(std::move(context)) {}

    // Sends a text of the user; false when it did not go (unknown contact,
    // not logged in, the write failed).
    bool SendText(const Protocols::MessageInfo& message);
    void SendTyping(unsigned int contact);
    void SendAuthorize(unsigned int contact);
    void SendAuthorizationRequest(unsigned int contact, const CYolString& text);
    void SendWakeup(unsigned int contact);

    void OnIncoming(const MrimIncomingMessageView& view);
    void OnOffline(const MrimOfflineMessageView& view);
    void OnMessageStatus(const MrimMessageStatusView& view);
    void OnAuthorizeAck(const MrimAuthorizeAckView& view);

    // What became of a received message.
    struct Handled {
        bool receipt = false;       // a text: a receipt is due, once it is kept
        PluginDelivered delivered;  // contact 0 for what shows nothing
        // Whether the server may hear that it arrived and forget it: it is
        // kept, or nobody takes it.
        bool MayForget() const { return delivered.delivery != Protocols::Delivery::NotKept; }
    };
    // A received message's flags and raw text; `offlineDate` is empty for a
    // message that arrived online, `redelivery` the name the server would
    // deliver it again by.
    Handled HandleIncoming(const CYolString& from, uint32_t flags, std::string_view text,
                           const CYolString& offlineDate, const CYolString& redelivery = {});
    // A message to the user; a stranger becomes a contact outside groups
    // once the anti-spam check lets the message through.
    PluginDelivered Deliver(const CYolString& from, Protocols::MessageKind kind, int image, const CYolString& text,
                            const CYolString& redelivery = {});

    // The session ended: no acknowledgement can name its texts any more, so
    // every one still waiting is reported as not sent, oldest first.
    void FailPending() { sent.ConnectionEnded(); }
    size_t PendingCount() const { return sent.Count(); }

    // The fixed rich part of the wake-up message, with its trailing 0.
    static std::string WakeupRichPart();

private:
    const ZemContact* Reachable(unsigned int contact) const;
    // The address of a contact the program's list names to the account: a
    // contact of the server's list, else one the list keeps for the account
    // alone (a stranger the anti-spam check talks to or let through, which
    // the server's list does not hold), else a stranger whose temporary
    // contact went since a reply to it was queued. Empty for none.
    CYolString AddressOf(unsigned int contact);
    unsigned int ContactOf(const CYolString& from) override;
    unsigned int AdmitStranger(const CYolString& from) override;

    MrimPacketSink& sink;
    CZemContactList& list;
    ZemListModel& model;
    ZemTyping& typing;
    Context context;
    // By message id, which is the sequence the acknowledgement names.
    PluginSentMessages sent{model};
    PluginAdmittedStrangers admitted;
};

// A received text in the encoding its flags name.
CYolString DecodeMessageText(uint32_t flags, std::string_view bytes);
