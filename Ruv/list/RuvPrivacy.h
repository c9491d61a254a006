#pragma once
// RuvPrivacy: who sees the account. The privacy mode lives in the
// visibility item of the server-side list; this class sets and publishes
// it, keeps the two invisible statuses in step with it, puts back the mode
// the user chose once an invisible status ends, and answers whether a
// contact may see the account (messages are acknowledged only then). Runs
// on the account's queue thread.

#include "RuvPacketSink.h"
#include "RuvServerList.h"

#include <functional>

namespace RuvPrivacyMode {
inline constexpr uint8_t Unknown = 0;
inline constexpr uint8_t VisibleForAll = 1;
inline constexpr uint8_t InvisibleForAll = 2;
inline constexpr uint8_t VisibleListOnly = 3;
inline constexpr uint8_t AllButInvisibleList = 4;
inline constexpr uint8_t ContactListOnly = 5;
}  // namespace RuvPrivacyMode

class RuvPrivacy {
public:
    struct Ports {
        // The account's confirmed status, and a change of it that the
        // mode makes (invisible and invisible for all).
        std::function<int()> status;
        std::function<void(int)> changeStatus;
        // The mode's image index for the status bar.
        std::function<void(int image)> showMode;
        // The mode the user chose in the privacy menu (Unknown: none yet),
        // and its keeping. The server's record holds what an invisible
        // status put there, over a restart too, so the choice is kept with
        // the account's settings.
        std::function<uint8_t()> chosenMode;
        std::function<void(uint8_t)> keepChosenMode;
    };
    RuvPrivacy(RuvPacketSink& sink, CRuvServerList& list, Ports ports)
        : sink(sink), list(list), ports(std::move(ports)) {}

    static constexpr uint16_t kModeTlv = 0x00CA;
    static constexpr uint16_t kMaskTlv = 0x00CB;

    uint8_t Mode() const { return mode; }
    // Stores the mode and writes it into the visibility item (made when
    // missing); the server hears of it while connected when it changed or
    // when `force`.
    void SetMode(uint8_t mode, bool force);
    // The user's choice in the privacy menu. It is the mode the account
    // goes back to when an invisible status ends; one made while such a
    // status is in force lasts only as long as the status.
    void Choose(uint8_t mode);
    // The mode the visibility item holds, when it holds one.
    void TakeStoredMode();
    // The mode is another login's: the next session takes its own list's.
    void Forget() { mode = RuvPrivacyMode::Unknown; }
    // The server confirmed a new own status. The network hides an account
    // only through the mode, so the two invisible statuses always bring
    // theirs (the one `wanted` names); with `autoSwitch` every status does,
    // and without it every other status brings back the mode the user
    // chose, so that nobody is left seeing the account as the invisible
    // status had it. Before the session's list has come the mode is only
    // kept: the activation writes it into the list.
    void FollowStatus(int confirmed, int wanted, bool autoSwitch, bool listReady);
    bool IsVisibleTo(const CRuvListItem* item) const;
    // The image index of a mode in the plug-in's image list.
    static int ModeImage(uint8_t mode);

private:
    void FollowInvisible();
    // The mode chosen in the privacy menu, Unknown when none was or the
    // kept value is none of the modes.
    uint8_t Chosen() const;
    // Keeps the mode in force as the user's choice, when none is kept yet,
    // before an invisible status replaces it: what the account had before
    // is what it goes back to.
    void KeepModeBeforeInvisible();

    RuvPacketSink& sink;
    CRuvServerList& list;
    Ports ports;
    uint8_t mode = RuvPrivacyMode::Unknown;
};
