#pragma once
// XmppStreamAssembler: the frame assembler of an account's XML stream. It
// keeps the receive buffer that feeds the stream parser, the parser itself
// and the zlib streams of a compressed connection, and hands its reader the
// stream header and each complete top-level element through the
// connection's frame gate. Runs on the account's queue thread, inside the
// connection's reads.

#include "PluginConnectionSocket.h"
#include "XmlNode.h"
#include "XmlStreamParser.h"
#include "XmppCompression.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Where the connection delivers what the parser makes of the stream.
class MXmppStreamReader {
public:
    virtual void OnStreamHeader(const XmlNode& header) = 0;
    virtual void OnStanza(const XmlNode& element) = 0;
    // How many bytes the stanza whose start tag this is may grow to; 0: no
    // more than any other.
    virtual size_t StanzaAllowance(const XmlNode& start) = 0;
    // A stanza too large to keep: the element holds its name and the
    // attributes of its start tag, when they were known; `bytes` is its size
    // on the wire and `limit` what it was allowed.
    virtual void OnStanzaDropped(const XmlNode& element, uint64_t bytes, size_t limit) = 0;

protected:
    ~MXmppStreamReader() = default;
};

class XmppStreamAssembler {
public:
    explicit XmppStreamAssembler(MXmppStreamReader& reader) : reader(reader) {}
    XmppStreamAssembler(const XmppStreamAssembler&) = delete;
    XmppStreamAssembler& operator=(const XmppStreamAssembler&) = delete;

    // Takes bytes as the socket gave them (deflated on a compressed
    // connection) and hands on what they complete. False when the stream
    // cannot go on: a malformed stream, a broken zlib stream, an unfinished
    // construct larger than the buffer may grow.
    bool Take(std::string_view bytes, PluginFrameGate& gate);
    // The connection is gone: forgets the buffered bytes, the parser's state
    // and the zlib streams.
    void Clear();
    // A fresh connection: what arrives next starts a new stream.
    void Restart();
    // Forgets what the parser holds and reads what arrives next as a new
    // stream. Safe from inside a delivery: the parser then stops after the
    // element being delivered, and the bytes after it go to the new stream.
    void ResetStream();

    XmppCompression& Compression() { return compression; }
    const XmppCompression& Compression() const { return compression; }

    // The largest the receive buffer may grow: the most the parser leaves
    // unread (an unfinished construct of a stanza's size) plus one read.
    static constexpr size_t kMaxReceiveBuffer = (size_t{1} << 20) + 4096;

private:
    // Grows the receive buffer to hold `capacity` bytes; false past the cap.
    bool GrowReceiveBuffer(size_t capacity);
    // Room for at least one more byte; false when the buffer is full at its
    // largest, a parser that takes nothing more.
    bool MakeRoom();
    // `added` bytes were placed after what the buffer held: the parser takes
    // them. False when the stream is broken.
    bool Parse(size_t added);
    bool TakeDeflated(std::string_view bytes);
    // Gives one parsed thing to the reader through the gate.
    template <class Give>
    void HandOn(Give&& hand);
    // The parser's call-back for an element the reader takes whole.
    template <void (MXmppStreamReader::*Method)(const XmlNode&)>
    static void HandElement(XmlNode* element, void* self);

    static constexpr size_t kInitialReceiveBuffer = 2048;

    MXmppStreamReader& reader;
    XmlStreamParser parser;
    std::vector<char> receiveBuffer = std::vector<char>(kInitialReceiveBuffer + 1, '\0');  // NUL after the data
    size_t receiveCapacity = kInitialReceiveBuffer;
    size_t receiveUsed = 0;
    XmppCompression compression;
    // The gate of the Take under way, and whether the reader dropped the
    // connection during it.
    PluginFrameGate* gate = nullptr;
    bool stopped = false;
};
