/*
 * Tells picture kinds apart by their first bytes and maps an icon's hash to a file under the
 * store's folder. A file name is the hash written as two lowercase hex digits per byte, followed
 * by the kind's extension. Find tries each kind's extension in turn until a file exists. Save
 * takes the kind from the icon's own bytes, makes the folder and writes the whole file. Neither
 * call keeps state beyond the folder the store was made with.
 */
#include "RuvIconFiles.h"

#include "CYolFile.h"
#include "CYolFileSystem.h"
#include "CYolPath.h"

#include <cstdint>

namespace {

bool StartsWith(std::string_view data, std::initializer_list<uint8_t> prefix) {
    // A prefix longer than the data fails here, so the loop below never reads past the end.
    if (data.size() < prefix.size())
        return false;
    size_t at = 0;
    for (uint8_t byte : prefix)
        if (static_cast<uint8_t>(data[at++]) != byte)
            return false;
    return true;
}

// Every kind, Unknown included, in the order Find tries them, so an icon saved with the ".hex"
// extension is found as well.
constexpr RuvIconType kAllTypes[] = {RuvIconType::Png, RuvIconType::Gif, RuvIconType::Jpeg, RuvIconType::Bmp,
                                     RuvIconType::Unknown};

}  // namespace

RuvIconType SniffIconType(std::string_view data) {
    if (StartsWith(data, {0x89, 0x50, 0x4E, 0x47}))
        return RuvIconType::Png;
    if (StartsWith(data, {0x47, 0x49, 0x46, 0x38}))
        return RuvIconType::Gif;
    // Three bytes do not settle JPEG: a fourth byte is required and must be one of two values, so
    // a three-byte input comes out Unknown.
    if (StartsWith(data, {0xFF, 0xD8, 0xFF}) && data.size() >= 4 &&
        (static_cast<uint8_t>(data[3]) == 0xE0 || static_cast<uint8_t>(data[3]) == 0xE1))
        return RuvIconType::Jpeg;
    if (StartsWith(data, {0x42, 0x4D}))
        return RuvIconType::Bmp;
    return RuvIconType::Unknown;
}

const char16_t* IconExtension(RuvIconType type) {
    switch (type) {
    case RuvIconType::Jpeg:
        return u".jpg";
    case RuvIconType::Gif:
        return u".gif";
    case RuvIconType::Png:
        return u".png";
    case RuvIconType::Bmp:
        return u".bmp";
    case RuvIconType::Unknown:
        break;
    }
    // Unknown, and any value outside the enum, gets the ".hex" extension.
    return u".hex";
}

RuvIconStore::RuvIconStore(CYolString where) : folder(std::move(where)) {
    // Never the file system's root: no folder means the program's own.
    if (folder.IsEmpty())
        folder = DefaultFolder();
    else if (CYolPath::ExtractFilePath(folder) != folder)
        folder += CYolPath::Sep();
}

CYolString RuvIconStore::DefaultFolder() { return CYolPath::Path({CYolString(u"BuddyIcons/")}); }

CYolString RuvIconStore::FileName(std::string_view hash, RuvIconType type) {
    if (hash.empty() || hash.size() > kMaxHashBytes)
        return CYolString();
    // Example: the hash bytes 0x0A 0xF3 with Png give "0af3.png"; a hash of kMaxHashBytes bytes
    // gives 64 digits.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name;
    for (unsigned char byte : hash) {
        name.push_back(kDigits[byte >> 4]);
        name.push_back(kDigits[byte & 15]);
    }
    return CYolString::FromUtf8(name) + IconExtension(type);
}

CYolString RuvIconStore::Find(std::string_view hash) const {
    for (RuvIconType type : kAllTypes) {
        const CYolString name = FileName(hash, type);
        // FileName's result does not depend on the type for an invalid hash, so the first empty
        // name ends the search.
        if (name.IsEmpty())
            return CYolString();
        const CYolString path = folder + name;
        if (CYolFile::FileExists(path))
            return path;
    }
    return CYolString();
}

CYolString RuvIconStore::Save(std::string_view hash, std::string_view icon) const {
    const CYolString name = FileName(hash, SniffIconType(icon));
    // The kind is sniffed from the icon, so the extension follows the content. An oversized icon,
    // or a folder that cannot be made, writes nothing.
    if (name.IsEmpty() || icon.size() > kMaxIconBytes || !CYolFileSystem::CreateFolders(folder, 0755))
        return CYolString();
    const CYolString path = folder + name;
    if (!CYolFile::WriteWholeFile(path, reinterpret_cast<const unsigned char*>(icon.data()), icon.size()))
        return CYolString();
    return path;
}
