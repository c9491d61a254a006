#pragma once
// RuvMetaService: the account's side of the meta service (SNAC family
// 0x15). It keeps the search request the search pages fill and sends a
// search by number, by e-mail or by white-pages criteria; it passes every
// hit on as a search result on a temporary contact and ends the search
// with an empty result on the last hit, or as failed on the service's
// error. It delivers the stored messages the service hands over and has
// them deleted after the last, and gives the details replies to RuvDetails.
// The service hands over every stored message until it hears they are to
// go, so they are named by what they carry (PluginRedeliveryNames) and
// known again when a crash fell before the deletion; when one of them could
// not be kept, none is deleted, and they all come again at the next
// sign-on.
//
// Owns the search request and the run of stored messages; runs on the
// account's queue thread.

#include "ProtocolRecords.h"
#include "RuvContactListPorts.h"
#include "RuvDetails.h"
#include "RuvFrame.h"
#include "RuvMetaPackets.h"
#include "RuvPacketSink.h"

#include "PluginMessageDelivery.h"
#include "PluginRedeliveryNames.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class RuvMetaService {
public:
    struct Ports {
        std::function<CYolString()> ownLogin;
        // As RuvMessages::Deliver.
        std::function<PluginDelivered(const CYolString& sender, Protocols::MessageKind kind, int image,
                                      const CYolString& text, const CYolString& redelivery)>
            deliver;
        // A found user; null, or a record with contact id 0 (failed,
        // with why), ends the search.
        std::function<void(const Protocols::UserInfo*)> searchResult;
        std::function<CYolString(int id)> uiString;
        // The id of the plug-in's image `index`.
        std::function<unsigned int(int index)> imageId;
    };
    RuvMetaService(RuvPacketSink& sink, RuvListModel& model, RuvDetails& details, Ports ports)
        : sink(sink), model(model), details(details), ports(std::move(ports)) {}

    TSearchRequest& SearchRequest() { return request; }
    // The search pages' index (0 by number, 1 by e-mail, 2 and 3 white
    // pages; any other keeps the kind), then the search.
    void StartSearch(int page);
    // Sends the search the request describes. A search with nothing to
    // look for, or one that could not be sent, ends at once with an empty
    // result.
    void StartUserSearch();

    // The connection ended: a search under way gets no more hits, so it
    // ends here; the stored messages come again from the first.
    void ConnectionEnded() {
        if (searchRequestId)
            EndSearch();
        EndStoredMessages();
    }

    // --- what the server sends ---
    void OnError(const RuvFrame& frame);
    void OnReply(const RuvFrame& frame);

    // Images of a hit by its status: offline, online, and unknown.
    static constexpr int kImageOffline = 0;
    static constexpr int kImageOnline = 3;
    static constexpr int kImageNotInList = 18;

private:
    void OnStoredMessage(const RuvFrame& frame);
    // After the last stored message: deleted on the server when every one
    // was kept.
    void DeleteStoredMessages();
    void EndStoredMessages();
    void OnSearchHit(const class CSnacSearchResult& hit);
    // `failure`: why the search failed, for the user; empty when it ended.
    void EndSearch(const CYolString& failure = CYolString());

    RuvPacketSink& sink;
    RuvListModel& model;
    RuvDetails& details;
    Ports ports;
    TSearchRequest request;
    // The SNAC request id of the search under way, whose error ends it
    // whatever its code.
    std::optional<uint32_t> searchRequestId;
    // The stored messages handed over so far, by contact and name, and
    // whether each could be kept.
    PluginRedeliveryNames storedNames;
    std::vector<std::pair<unsigned int, CYolString>> stored;
    bool storedKept = true;
};
