/*
 * Builds the capability identifier lists the account announces by looking up keys in the
 * capability catalogue's tree. Fixed lists are built once, on first use, and each call returns its
 * own copy. The status-dependent identifiers are looked up each time: a status number or an
 * extended-status id is turned into a catalogue key, and a key the catalogue lacks adds nothing.
 * OwnListed joins those two lookups in announcement order.
 */
#include "RuvCapabilities.h"

#include "RuvCapabilityCatalogue.h"

#include <initializer_list>
#include <string>

namespace RuvCapabilities {
namespace {

using RuvCapabilityCatalogue::GuidOf;

// Only statuses 5 to 10 carry a capability; any other status number has no row here, so ForStatus
// reports none for it.
constexpr struct {
    int status;
    const char16_t* key;
} kStatusCaps[] = {
    {5, u"caStatusFFC"},  {6, u"caStatusEvil"},  {7, u"caStatusDepression"},
    {8, u"caStatusHome"}, {9, u"caStatusWork"},  {10, u"caStatusLunch"},
};

// Returns no value for a key the catalogue lacks, whereas GuidOf returns a default-constructed
// identifier; the status lookups use this so an unknown key adds no entry at all.
std::optional<RuvCapabilityGuid> Known(const CYolString& key) {
    if (const CRuvCapability* row = RuvCapabilityCatalogue::Tree().FindByKey(key))
        return row->guid;
    return std::nullopt;
}

}  // namespace

RuvCapabilityGuid Typing() { return GuidOf(u"caTyping"); }
RuvCapabilityGuid Relay() { return GuidOf(u"caRuvRelay"); }
RuvCapabilityGuid Utf8Support() { return GuidOf(u"caUTF8support"); }
RuvCapabilityGuid FileTransfer() { return GuidOf(u"caFTSend"); }

namespace {

// The catalogue never changes once built, and each key's row is found by a
// walk over all of it: a list the account sends at every sign-on is looked
// up once.
std::vector<RuvCapabilityGuid> GuidsOf(std::initializer_list<const char16_t*> keys) {
    std::vector<RuvCapabilityGuid> out;
    for (const char16_t* key : keys)
        out.push_back(GuidOf(key));
    return out;
}

}  // namespace

// Function-local statics are built once, on the first call; the return type is a vector by value,
// so each caller gets its own copy to extend.
std::vector<RuvCapabilityGuid> FullList() {
    static const std::vector<RuvCapabilityGuid> list =
        GuidsOf({u"caTyping", u"caRuvRelay", u"caRuvBI", u"caUnification", u"caUTF8support", u"caRTFsupport",
                 u"caShortSupport", u"capXSStatuses", u"caFTSend", u"caRouteFinder", u"caRuvVoiceChat", u"caXtraz"});
    return list;
}

std::vector<RuvCapabilityGuid> OwnFixed() {
    static const std::vector<RuvCapabilityGuid> list = GuidsOf(
        {u"caShortSupport", u"caRouteFinder", u"caRuvRelay", u"caUTF8support", u"caXtraz", u"caFTSend", u"caYolPda"});
    return list;
}

std::optional<RuvCapabilityGuid> ForStatus(int status) {
    for (const auto& row : kStatusCaps)
        if (row.status == status)
            return Known(CYolString(row.key));
    return std::nullopt;
}

// The key is built from the number, so id 7 looks up "capXS7pic"; an id with no such row, or zero
// or less, yields none.
std::optional<RuvCapabilityGuid> ForXStatus(int id) {
    if (id <= 0)
        return std::nullopt;
    const std::string key = "capXS" + std::to_string(id) + "pic";
    return Known(CYolString::FromUtf8(key));
}

// Either part may be missing, so the result holds zero, one or two identifiers, with the extended
// status first.
std::vector<RuvCapabilityGuid> OwnListed(int status, int xStatus) {
    std::vector<RuvCapabilityGuid> out;
    if (auto capability = ForXStatus(xStatus))
        out.push_back(*capability);
    if (auto capability = ForStatus(status))
        out.push_back(*capability);
    return out;
}

}  // namespace RuvCapabilities
