#pragma once
// RuvOwnStatus: the status the user asked for and how the account tells the
// server: the status word, and the capability list that carries what the
// word cannot (the moods and lunch, the extended status). It owns the
// extended status with its title and description; the status asked for is
// the account's (a status being set here is asked for there), and so is the
// status the account shows, which it asks for and tells of each word sent.
// Runs on the account's queue thread.

#include "CAccountStatus.h"
#include "CYolString.h"
#include "RuvPacketSink.h"

#include <functional>

class RuvOwnStatus {
public:
    struct Ports {
        std::function<int()> shown;              // the status the account shows (0 offline, 1 connecting)
        std::function<bool()> typingNotices;     // the typing capability is announced
        std::function<void(int)> told;           // the server was sent this status's word
    };
    RuvOwnStatus(RuvPacketSink& sink, Protocols::CAccountStatus& status, Ports ports)
        : sink(sink), status(status), ports(std::move(ports)) {}

    // A status request on an open connection: the word goes out unless the
    // status is already the one in force, the capabilities follow when the
    // old or the new status travels as one, and the account is told.
    // `always` sends the word even then: on activation the status the
    // server reported came from no request of this connection, and only
    // this packet carries the direct-connection block peers recognise the
    // client by.
    void SetOnlineStatus(int status, bool always = false);
    // Sends the own capability list for the status being set and the
    // extended status in force; nothing goes while the connection is down
    // (the list follows the sign-on).
    void SendCapabilities();
    // A new extended status (0: none, which also empties title and
    // description), announced at once when connected.
    void SetXStatus(int id, const CYolString& title, const CYolString& description);

    int Wanted() const { return status.Asked(); }
    int XStatus() const { return xStatus; }
    const CYolString& XStatusTitle() const { return xStatusTitle; }
    const CYolString& XStatusDescription() const { return xStatusDescription; }

private:
    RuvPacketSink& sink;
    Protocols::CAccountStatus& status;
    Ports ports;
    int xStatus = 0;
    CYolString xStatusTitle;
    CYolString xStatusDescription;
};
