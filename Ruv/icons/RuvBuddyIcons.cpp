/*
 * Connects the account's icon lookups to the icon link and the skin pictures. Lookup answers from
 * the store, or queues the icon on the link once a redirect came, or else in waiting up to the
 * link's cap. OnRedirect creates the link once, clears what it held, moves the waiting requests
 * into it and connects. IconReceived saves each icon and reports its path. Picture registers a
 * stored file with the skins once per file name and caches the id until ReleasePictures.
 */
#include "RuvBuddyIcons.h"

#include "CSkinManager.h"
#include "CYolPath.h"
#include "RuvIconPackets.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The skin service reads a picture by its name inside the current skin's
// folder, "Skins/<skin>/"; a name that climbs out of "Skins/" names a file
// of the data folder, where the icon folder lies.
constexpr char16_t kFromSkinFolder[] = u"../../BuddyIcons/";

}  // namespace

void RuvBuddyIcons::OnRedirect(const RuvFrame& frame) {
    CServiceRedirectParser redirect;
    // A redirect to a service other than icons is ignored.
    if (redirect.Read(frame) == 0 || !redirect.ForIcons())
        return;
    if (!link) {
        MRuvIconLinkOwner& owner = *this;
        link = std::make_unique<CRuvAvatarConnection>(owner, ports.sockets, ports.clientId ? ports.clientId() : 0);
    }
    // Forget drops the old socket and requests before the new cookie and address are set; the
    // waiting requests are added afterwards.
    link->Forget();
    linked = true;
    link->SetCookie(redirect.cookie);
    link->SetAddress(redirect.address);
    for (Pending& request : waiting)
        link->AddRequest(std::move(request.hash), request.screenName);
    waiting.clear();
    link->Connect();
}

CYolString RuvBuddyIcons::Lookup(const CYolString& screenName, const std::string& hash) {
    if (hash.empty() || screenName.IsEmpty())
        return CYolString();
    const CYolString kept = Store().Find(hash);
    if (!kept.IsEmpty())
        return kept;
    // linked holds from the redirect on, before the link is ready, so requests go into the link's
    // queue.
    if (linked) {
        link->AddRequest(hash, screenName);
    } else if (waiting.size() < CRuvAvatarConnection::kMaxQueued) {
        waiting.push_back({hash, screenName});
    }
    return CYolString();
}

void RuvBuddyIcons::Ended() {
    if (link)
        link->Forget();
    linked = false;
    waiting.clear();
}

uint32_t RuvBuddyIcons::KeepAlive() {
    // 0 when there is no link or the keep-alive did not go.
    return linked && link->SendKeepAlive() ? CRuvAvatarConnection::kKeepAliveMs : 0;
}

void RuvBuddyIcons::IconLinkReady(bool ready) {
    if (ports.keepAlive)
        ports.keepAlive(ready);
}

void RuvBuddyIcons::IconReceived(const CYolString& screenName, std::string_view hash, std::string_view icon) {
    const CYolString path = Store().Save(hash, icon);
    if (!path.IsEmpty() && ports.stored)
        ports.stored(screenName, hash, path);
}

int RuvBuddyIcons::Picture(const CYolString& path) {
    Skins::CSkinManager* skins = ports.skins ? ports.skins() : nullptr;
    const CYolString name = CYolPath::ExtractFileNameFromPath(path);
    const std::string key = name.ToUtf8();
    // The kinds of picture the skins draw, as the icon store names them.
    static constexpr std::string_view kDrawn[] = {".png", ".gif", ".jpg", ".bmp"};
    // Only the last four characters are checked, and the check is case-sensitive, so ".PNG" is not
    // drawn.
    const bool drawn = key.size() >= 4 && std::find(std::begin(kDrawn), std::end(kDrawn),
                                                    std::string_view(key).substr(key.size() - 4)) != std::end(kDrawn);
    if (skins == nullptr || path.IsEmpty() || !drawn)
        return -1;
    if (const auto found = pictures.find(key); found != pictures.end())
        return found->second;
    const int id = skins->RegisterImage(CYolString(kFromSkinFolder) + name);
    // A failed registration is not cached, so the next call tries again.
    if (id >= 0)
        pictures.emplace(key, id);
    return id;
}

void RuvBuddyIcons::ReleasePictures() {
    Skins::CSkinManager* skins = ports.skins ? ports.skins() : nullptr;
    if (skins != nullptr)
        for (const auto& [name, id] : pictures)
            skins->ReleaseImage(id);
    pictures.clear();
}
