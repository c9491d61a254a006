/*
 * A network's id becomes a label and the id's bytes in hex. Content without an id becomes its
 * SHA-1 in hex plus its place among alike messages of the run.
 */
#include "PluginRedeliveryNames.h"

#include "CSHA1.h"

#include <string>

CYolString PluginRedeliveryNames::OfId(std::string_view what, std::string_view id) {
    static const char kHex[] = "0123456789abcdef";
    std::string name(what);
    name += ' ';
    for (char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0F];
    }
    return CYolString::FromUtf8(name);
}

CYolString PluginRedeliveryNames::Next(const CYolString& what) {
    const std::string bytes = what.ToUtf8();
    std::array<unsigned char, CSHA1::DigestLength> digest;
    CSHA1::Hash(bytes.data(), static_cast<unsigned int>(bytes.size()), digest.data());
    const CYolString name = OfId("carrying", std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    // The count is kept per digest, so the second alike message of a run ends in "#2", and after
    // Restart a run delivered again repeats "#1", "#2".
    return name + CYolString::FromUtf8("#" + std::to_string(++seen[digest]));
}
