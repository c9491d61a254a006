/*
 * Ties the session's feature parts together and reacts to list completion and activation. The
 * constructor hands each part the sink, the list and the ports it needs. RuvSession's own handlers
 * decide when the privacy mode is sent.
 */
#include "RuvSession.h"

#include "RuvPackets.h"
#include "RuvPlugin.h"

#include <utility>

// Members initialise in declaration order, so every part copies its functions from the `ports`
// parameter before the `ports` member moves it. The lambdas capture `this` and reach `messages`
// and `privacy` only when they are later called.
RuvSession::RuvSession(RuvPacketSink& sink, RuvListModel& model, Ports ports)
    : list(model),
      privacy(sink, list,
              {ports.status, ports.changeStatus, ports.showPrivacyMode, ports.chosenPrivacyMode,
               ports.keepChosenPrivacyMode}),
      edits(sink, list, model,
            {ports.showText,
             [this](const CYolString& sender, Protocols::MessageKind kind, int image, const CYolString& text) {
                 messages.Deliver(sender, kind, image, text);
             }}),
      presence(list, model),
      messages(sink, list, model,
               {ports.status, ports.typingNotices,
                [this](const CRuvListItem* item) { return privacy.IsVisibleTo(item); },
                 [](int id) { return RuvPlugin::UiString(id); }, ports.ownXStatus}),
      commands(sink, list, model, ports.showText), ports(std::move(ports)), sink(sink) {}

void RuvSession::OnListPart(const RuvFrame& frame) {
    // TakePart answers true for the last part of the list.
    if (list.TakePart(frame))
        ListComplete();
}

void RuvSession::OnListUnchanged(const RuvFrame&) {
    // The copy the account kept is the server's list.
    list.Sync();
    ListComplete();
}

void RuvSession::ListComplete() {
    // The first list of a connection activates the session, which sends
    // the mode itself; a later one only brings the server up to date.
    if (ports.established())
        privacy.SetMode(privacy.Mode(), true);
}

void RuvSession::OnLocationRights(const RuvFrame&) { sink.Send(CSetCapsPacket::FullList(sink.NextSequence(), 4)); }

void RuvSession::Activated() {
    // A mode still unknown after the stored one is taken falls back to AllButInvisibleList.
    if (privacy.Mode() == RuvPrivacyMode::Unknown)
        privacy.TakeStoredMode();
    privacy.SetMode(privacy.Mode() == RuvPrivacyMode::Unknown ? RuvPrivacyMode::AllButInvisibleList : privacy.Mode(),
                    true);
}
