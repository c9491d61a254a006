/*
 * Reads a peer's user-information TLVs and works out what the contact list shows of the peer's
 * client. FromTlvs copies three blocks out of the TLVs, and Guids splits them into 16-byte
 * identifiers, long entries first. ParseCapabilities maps those identifiers through the capability
 * tree, and IdentifyClient checks the result against the family markers. IdentifyUser joins that
 * family with the extended status from the shared catalogue and with the loaded client rules into
 * one record.
 */
#include "RuvClientIdentity.h"

#include "CRuvClientRules.h"
#include "RuvCapabilityCatalogue.h"
#include "RuvRecords.h"

#include <cstring>

RuvClientInputs RuvClientInputs::FromTlvs(const OscarTlvs& userInfo) {
    RuvClientInputs out;
    // A TLV that Find does not return leaves its field unset.
    auto copy = [&](uint16_t type, std::optional<std::string>& to) {
        if (const OscarTlvValue value = userInfo.Find(type))
            to = *value;
    };
    copy(0x000C, out.dcInfo);
    copy(0x000D, out.caps);
    copy(0x0019, out.shortCaps);
    return out;
}

std::vector<RuvCapabilityGuid> RuvClientInputs::Guids() const {
    std::vector<RuvCapabilityGuid> out;
    if (caps) {
        // Example: a 35-byte block yields two identifiers, at offsets 0 and 16; the last 3 bytes
        // are dropped because 32 + 16 > 35.
        for (size_t at = 0; at + 16 <= caps->size(); at += 16) {
            RuvCapabilityGuid guid;
            std::memcpy(guid.data(), caps->data() + at, 16);
            out.push_back(guid);
        }
    }
    if (shortCaps) {
        // Each byte pair is widened through the catalogue's short form; an odd last byte is
        // ignored.
        for (size_t at = 0; at + 2 <= shortCaps->size(); at += 2)
            out.push_back(RuvCapabilityCatalogue::FromShort(static_cast<uint8_t>((*shortCaps)[at]),
                                                            static_cast<uint8_t>((*shortCaps)[at + 1])));
    }
    return out;
}

void ParseCapabilities(const CRuvCapabilityTree& tree, const RuvClientInputs& user, RuvCapabilityList& out) {
    out.SetGrowStep(10);
    for (const RuvCapabilityGuid& guid : user.Guids()) {
        // Known identifiers take the tree's record; unknown ones are kept with empty strings, so
        // the list keeps every entry in wire order.
        if (const CRuvCapability* known = tree.FindByGuid(guid))
            out.Add(*known);
        else
            out.Add(CRuvCapability(guid, CYolString(), CYolString()));
    }
}

RuvClientFamily IdentifyClient(const CRuvCapabilityTree& tree, const RuvClientInputs& user) {
    // "caYol" is asked first and by its ten leading bytes only, which the
    // PDA and mobile markers share: those peers count as the family itself.
    static constexpr struct {
        const char16_t* key;
        size_t length;
        RuvClientFamily family;
    } kMarkers[] = {
        {u"caYol", 10, RuvClientFamily::Yol},
        {u"caYolPda", 16, RuvClientFamily::YolPda},
        {u"caYolPdaSymbian", 16, RuvClientFamily::YolPdaSymbian},
        {u"caYolMobile", 16, RuvClientFamily::YolMobile},
        {u"caYolVantum", 16, RuvClientFamily::YolVantum},
        {u"caYolIPhone", 16, RuvClientFamily::YolIPhone},
    };
    // A fresh list, because ParseCapabilities only appends.
    RuvCapabilityList peer;
    ParseCapabilities(tree, user, peer);
    // The first marker found decides, so the order of the table rows changes the family given to a
    // peer that carries several markers.
    for (const auto& marker : kMarkers)
        if (tree.HasCapability(peer, CYolString(marker.key), marker.length))
            return marker.family;
    return RuvClientFamily::None;
}

RuvClientIdentification IdentifyUser(const RuvClientInputs& user) {
    RuvClientIdentification out;
    out.family = IdentifyClient(RuvCapabilityCatalogue::Tree(), user);
    // GetXStatusId gets the raw identifiers in wire order, so the first extended status the peer
    // lists wins, and long entries come before short ones.
    const std::vector<RuvCapabilityGuid> guids = user.Guids();
    out.xStatus = RuvCapabilityCatalogue::GetXStatusId(RuvCapabilityCatalogue::XStatusList(), guids.data(), guids.size());
    // The rules run last, over the same inputs, and see `out` with family and x-status already
    // set.
    CRuvClientRules::Instance().Identify(user, out);
    return out;
}
