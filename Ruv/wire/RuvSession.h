#pragma once
// RuvSession: the features of a signed-on OSCAR account: the server-side
// list and its edits, privacy, presence, messages with typing, the contact
// menus' commands and the location service's rights. The account's route
// table (RuvRoutes) hands each its frames. Runs on the account's queue
// thread.

#include "RuvContactCommands.h"
#include "RuvFrame.h"
#include "RuvListEdits.h"
#include "RuvMessages.h"
#include "RuvPresence.h"
#include "RuvPrivacy.h"
#include "RuvServerList.h"

#include <functional>

class RuvSession {
public:
    struct Ports {
        std::function<int()> status;
        std::function<void(int)> changeStatus;
        std::function<void(const CYolString&)> showText;
        std::function<void(int image)> showPrivacyMode;
        // The privacy mode the user chose, kept with the account's settings.
        std::function<uint8_t()> chosenPrivacyMode;
        std::function<void(uint8_t)> keepChosenPrivacyMode;
        std::function<bool()> typingNotices;
        // The session runs (the list that activated it has come).
        std::function<bool()> established;
        // What a peer's extended-status request is answered with.
        std::function<RuvOwnXStatus()> ownXStatus;
    };
    RuvSession(RuvPacketSink& sink, RuvListModel& model, Ports ports);
    RuvSession(const RuvSession&) = delete;
    RuvSession& operator=(const RuvSession&) = delete;

    // The session was activated: the privacy mode goes to the server.
    void Activated();
    // The connection ended: every contact is offline, and no answer to an
    // edit or a text sent on it will come.
    void Ended() {
        list.ConnectionEnded();
        edits.Forget();
        messages.ConnectionEnded();
    }
    // The account signs on under another login: nothing of the old one's
    // list or privacy mode stays.
    void ForgetLogin() {
        list.Forget();
        privacy.Forget();
    }

    CRuvServerList list;
    RuvPrivacy privacy;
    RuvListEdits edits;
    RuvPresence presence;
    RuvMessages messages;
    RuvContactCommands commands;

    // A part of the server's list, and its word that the kept copy is
    // current.
    void OnListPart(const RuvFrame& frame);
    void OnListUnchanged(const RuvFrame& frame);
    // The location service's rights have come: the client announces its
    // whole capability list (the activation later narrows it).
    void OnLocationRights(const RuvFrame& frame);

private:
    void ListComplete();

    Ports ports;
    RuvPacketSink& sink;
};
