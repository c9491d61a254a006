/*
 * Reads and writes the bodies of the file-transfer packets. Each parser walks a body with
 * MrimBodyReader into a struct of owned strings, or returns nullopt when a read runs short or a
 * count does not fit. Each builder lays the same fields out with MrimBodyWriter in the order the
 * parsers expect. ParseFileList and ParseAddressList split the raw list texts with Items into
 * capped vectors. The wide list travels in a block of its own, written by WideBlock and unpacked
 * by WideListOf.
 */
#include "MrimTransferPackets.h"

#include "YolAsciiText.h"
#include "CTransferFile.h"


namespace {

// Little-endian: the bytes 01 02 00 00 give 513. The caller must make sure four bytes are there;
// ParseTransferOffer checks rest.size() >= 4 first.
uint32_t GetUL(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The UTF-16LE list inside the second description block: two counts, then
// as many bytes as the second says, which must all be there.
std::optional<std::string_view> WideListOf(std::string_view block) {
    // An empty block is an empty list, not a failure, so an offer without the second block still
    // parses.
    if (block.empty())
        return std::string_view();
    MrimBodyReader reader(block);
    uint32_t one = 0;
    uint32_t length = 0;
    // The first count is read but not checked; the second must fit in what is left, so Bytes below
    // cannot come up short.
    if (!reader.UL(one) || !reader.UL(length) || length > static_cast<uint32_t>(reader.Remaining()))
        return std::nullopt;
    return reader.Bytes(static_cast<int>(length));
}

// The inverse of WideListOf: count 1, the byte length, then the bytes, so a 6-byte list makes a
// 14-byte block.
std::string WideBlock(std::string_view wideList) {
    return MrimBodyWriter().UL(1).UL(static_cast<uint32_t>(wideList.size())).Raw(wideList).Take();
}

// Splits "a;b;" into its items; text after the last ";" is not an item.
std::vector<std::string_view> Items(std::string_view list, char separator, size_t perItem) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // Every perItem-th separator ends an item, which keeps the separators before it: "a;1;b;2;x"
    // with 2 gives "a;1" and "b;2", and "x" is dropped.
    for (size_t pos = 0, seen = 0; pos < list.size(); ++pos) {
        if (list[pos] != separator || ++seen < perItem)
            continue;
        out.push_back(list.substr(start, pos - start));
        start = pos + 1;
        seen = 0;
    }
    return out;
}

}  // namespace

std::optional<MrimTransferOffer> ParseTransferOffer(std::string_view body) {
    MrimBodyReader head(body);
    MrimTransferOffer offer;
    offer.from = head.Lps1251();
    head.UL(offer.sessionId);
    head.UL(offer.totalSize);
    if (head.Failed())
        return std::nullopt;
    // The unread tail, found from how much head has left.
    std::string_view rest = body.substr(body.size() - static_cast<size_t>(head.Remaining()));
    // The length of the rest of the body comes first, as we send it; an
    // offer relayed without it starts with the file list.
    if (rest.size() >= 4 && GetUL(rest) == rest.size() - 4)
        rest.remove_prefix(4);
    // A tail of 80 bytes that starts with 76 loses those four bytes; a relayed tail starts with
    // the file list's length, which is at least 8 less than the rest, so it is kept.
    MrimBodyReader reader(rest);
    std::string_view files = reader.LPS();
    std::string_view block = reader.LPS();
    std::string_view addresses = reader.LPS();
    std::optional<std::string_view> wide = WideListOf(block);
    // Failed covers a short read in any of the three lists; a wide count that overruns its block
    // fails the offer too. The views are copied into the offer's strings.
    if (reader.Failed() || !wide)
        return std::nullopt;
    offer.fileList = files;
    offer.wideList = *wide;
    offer.addresses = addresses;
    return offer;
}

std::optional<MrimTransferAnswer> ParseTransferAnswer(std::string_view body) {
    MrimBodyReader reader(body);
    MrimTransferAnswer answer;
    // Status, sender, session and addresses in that order; the reads are judged together by the
    // Failed check below.
    reader.UL(answer.status);
    answer.from = reader.Lps1251();
    reader.UL(answer.sessionId);
    answer.addresses = reader.LPS();
    if (reader.Failed())
        return std::nullopt;
    return answer;
}

std::optional<MrimProxyAnswer> ParseProxyPacket(std::string_view body, bool withStatus) {
    MrimBodyReader reader(body);
    MrimProxyAnswer answer;
    // withStatus is for ProxyAck, whose body opens with a status; a Proxy body starts at the
    // sender.
    if (withStatus)
        reader.UL(answer.status);
    answer.from = reader.Lps1251();
    reader.UL(answer.sessionId);
    reader.UL(answer.dataType);
    if (!reader.Failed() && answer.dataType == 2) {
        // The first list here is the file list (BuildProxyRequest and BuildProxyAck put it first),
        // and it is skipped.
        reader.LPS();
        answer.addresses = reader.LPS();
        answer.proxyId = reader.Bytes(static_cast<int>(MrimTransfer::kProxyIdSize));
        // Bytes can return fewer than 16 at the end of the body, so the length is checked.
        if (answer.proxyId.size() != MrimTransfer::kProxyIdSize)
            return std::nullopt;
    }
    if (reader.Failed())
        return std::nullopt;
    return answer;
}

std::vector<MrimOfferedFile> ParseFileList(std::string_view list) {
    std::vector<MrimOfferedFile> files;
    // Items with 2 keeps the inner separator: "a.txt;120;" gives "a.txt;120", cut at its first ";"
    // into the name "a.txt" and the size 120.
    for (std::string_view item : Items(list, ';', 2)) {
        const size_t cut = item.find(';');
        std::optional<uint32_t> size = YolAsciiNumber(item.substr(cut + 1));
        const std::string_view name = item.substr(0, cut);
        // A name that reaches into folders is taken by its last part, as it
        // is shown and saved; one with no name left in it is no file.
        if (!size || TransferBaseName(From1251Bytes(name)).IsEmpty())
            continue;
        // The cap counts only files that were kept, so the first 256 usable entries are taken and
        // the rest are ignored.
        if (files.size() == MrimTransfer::kMaxFiles)
            break;
        files.push_back({std::string(name), *size});
    }
    return files;
}

std::vector<MrimTransferAddress> ParseAddressList(std::string_view list) {
    std::vector<MrimTransferAddress> addresses;
    for (std::string_view item : Items(list, ';', 1)) {
        const size_t colon = item.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        std::optional<uint32_t> port = YolAsciiNumber(item.substr(colon + 1), 65535);
        if (!port || *port == 0)
            continue;
        if (addresses.size() == MrimTransfer::kMaxAddresses)
            break;
        addresses.push_back({From1251Bytes(item.substr(0, colon)), *port});
    }
    return addresses;
}

std::string BuildTransferOffer(const CYolString& peer, uint32_t sessionId, uint32_t totalSize,
                               std::string_view fileList, std::string_view wideList) {
    const std::string block = WideBlock(wideList);
    // The byte count of the three length-prefixed lists that follow, each with its 4-byte prefix;
    // ParseTransferOffer strips this count. A 10-byte file list, a 20-byte wide list (a 28-byte
    // block) and the 26 placeholder bytes give 4+10+4+28+4+26 = 76.
    const size_t rest = 4 + fileList.size() + 4 + block.size() + 4 + MrimTransfer::kPlaceholderAddresses.size();
    return MrimBodyWriter()
        .Lps1251(peer)
        .UL(sessionId)
        .UL(totalSize)
        .UL(static_cast<uint32_t>(rest))
        .LPS(fileList)
        .LPS(block)
        .LPS(MrimTransfer::kPlaceholderAddresses)
        .Take();
}

std::string BuildTransferAnswer(uint32_t status, const CYolString& peer, uint32_t sessionId) {
    // Only "try my addresses" (4) carries any.
    return MrimBodyWriter()
        .UL(status)
        .Lps1251(peer)
        .UL(sessionId)
        .LPS(status == 4 ? MrimTransfer::kPlaceholderAddresses : std::string_view())
        .Take();
}

std::string BuildProxyRequest(const CYolString& peer, uint32_t sessionId, std::string_view fileList,
                              std::string_view wideList) {
    // Data type 2 with the file list, an empty address list and a zeroed id; ParseProxyPacket
    // reads this layout and ignores the wide block after it.
    return MrimBodyWriter()
        .Lps1251(peer)
        .UL(sessionId)
        .UL(2)
        .LPS(fileList)
        .LPS({})
        .Raw(std::string(MrimTransfer::kProxyIdSize, '\0'))
        .LPS(WideBlock(wideList))
        .Take();
}

std::string BuildProxyAck(const CYolString& peer, uint32_t sessionId, std::string_view fileList,
                          std::string_view addresses, std::string_view proxyId) {
    // Status 1 and data type 2, which OnProxyAck requires in order to go on; the proxy's addresses
    // and id are sent back as they came.
    return MrimBodyWriter()
        .UL(1)
        .Lps1251(peer)
        .UL(sessionId)
        .UL(2)
        .LPS(fileList)
        .LPS(addresses)
        .Raw(proxyId)
        .Take();
}

std::string BuildProxyHello(std::string_view proxyId) {
    // A whole packet with its header, 0, and the id as its entire body, under the proxy's version.
    return BuildMrimPacket(MrimPacketType::ProxyHello, 0, proxyId, Mrim::kProxyVersion);
}

MrimProxyHelloReply ReadProxyHelloReply(std::string_view received) {
    // An acknowledgement carries no body worth more than this.
    constexpr uint32_t kMaxReplyBody = 64;
    MrimProxyHelloReply reply;
    // Too short for a header: NeedMore, with nothing used.
    if (received.size() < Mrim::kHeaderSize)
        return reply;
    const MrimHeader header = ReadMrimHeader(reinterpret_cast<const unsigned char*>(received.data()));
    // The header is judged before its body arrives, so a foreign reply is refused at once instead
    // of waited on; the 64-byte limit also bounds how long NeedMore can last.
    if (header.magic != Mrim::kMagic || header.type != Wire(MrimPacketType::ProxyHelloAck) || header.length > kMaxReplyBody) {
        reply.result = MrimProxyHelloReply::Result::Refused;
        return reply;
    }
    if (received.size() < Mrim::kHeaderSize + header.length)
        return reply;
    reply.result = MrimProxyHelloReply::Result::Accepted;
    // used covers header and body, so the caller can keep any bytes that follow.
    reply.used = Mrim::kHeaderSize + header.length;
    return reply;
}
