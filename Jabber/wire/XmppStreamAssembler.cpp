#include "XmppStreamAssembler.h"

#include <algorithm>
#include <cstring>

template <class Give>
void XmppStreamAssembler::HandOn(Give&& hand) {
    if (gate != nullptr && !gate->Deliver(hand))
        stopped = true;
}

template <void (MXmppStreamReader::*Method)(const XmlNode&)>
void XmppStreamAssembler::HandElement(XmlNode* element, void* self) {
    auto* assembler = static_cast<XmppStreamAssembler*>(self);
    if (element)
        assembler->HandOn([&] { (assembler->reader.*Method)(*element); });
}

bool XmppStreamAssembler::Take(std::string_view bytes, PluginFrameGate& through) {
    gate = &through;
    stopped = false;
    struct Release {
        PluginFrameGate*& gate;
        ~Release() { gate = nullptr; }
    } release{gate};
    // The bytes may be more than the buffer ever holds: they go in parts,
    // and the parser takes each part before the next goes in.
    GrowReceiveBuffer(std::min(receiveUsed + bytes.size(), kMaxReceiveBuffer));
    while (!bytes.empty()) {
        // A stanza may switch the stream to compression: what follows it is
        // deflated.
        if (compression.IsActive())
            return TakeDeflated(bytes);
        if (!MakeRoom())
            return false;
        const size_t part = std::min(bytes.size(), receiveCapacity - receiveUsed);
        std::memcpy(receiveBuffer.data() + receiveUsed, bytes.data(), part);
        bytes.remove_prefix(part);
        if (!Parse(part))
            return false;
        if (stopped)
            return true;
    }
    return true;
}

bool XmppStreamAssembler::TakeDeflated(std::string_view bytes) {
    compression.AddInput(bytes.data(), bytes.size());
    // Compressed bytes can inflate to far more than one buffer, and no
    // further event comes for what is already in the inflater, so it is
    // emptied before the next read.
    while (compression.HasPendingOutput()) {
        if (!MakeRoom())
            return false;
        size_t produced = 0;
        if (compression.Inflate(receiveBuffer.data() + receiveUsed, receiveCapacity - receiveUsed, produced) ==
            XmppCompression::InflateResult::Error)
            return false;
        if (!Parse(produced))
            return false;
        if (stopped)
            return true;
    }
    return true;
}

bool XmppStreamAssembler::MakeRoom() {
    // The parser never leaves more than a stanza's worth unread, so a full
    // buffer at its largest is a parser that takes nothing more.
    if (receiveUsed < receiveCapacity)
        return true;
    return receiveCapacity < kMaxReceiveBuffer &&
           GrowReceiveBuffer(std::min(receiveCapacity * 2, kMaxReceiveBuffer));
}

bool XmppStreamAssembler::GrowReceiveBuffer(size_t capacity) {
    if (capacity > kMaxReceiveBuffer)
        return false;
    if (capacity > receiveCapacity) {
        receiveBuffer.resize(capacity + 1);
        receiveCapacity = capacity;
    }
    return true;
}

// A parser reset for a new stream stops after the element that ended the old
// one, so what follows is fed again to the new one; any other parser leaves
// at most an unfinished tag, and takes nothing more.
bool XmppStreamAssembler::Parse(size_t added) {
    receiveUsed += added;
    receiveBuffer[receiveUsed] = '\0';
    while (receiveUsed > 0) {
        const size_t taken = parser.Feed(receiveBuffer.data(), receiveUsed);
        // A reader that dropped the connection had it cleared: nothing of
        // this stream is left to read.
        if (stopped)
            return true;
        if (taken == 0)
            break;
        std::memmove(receiveBuffer.data(), receiveBuffer.data() + taken, receiveUsed - taken);
        receiveUsed -= taken;
        receiveBuffer[receiveUsed] = '\0';
    }
    return !parser.Failed();
}

void XmppStreamAssembler::Clear() {
    compression.End();
    parser.Reset();
    receiveUsed = 0;
    receiveBuffer[0] = '\0';
}

void XmppStreamAssembler::Restart() {
    receiveUsed = 0;
    ResetStream();
}

void XmppStreamAssembler::ResetStream() {
    parser.Reset();
    parser.SetCallback(1, XmlStreamParser::Start, &HandElement<&MXmppStreamReader::OnStreamHeader>, this);
    parser.SetCallback(2, XmlStreamParser::End, &HandElement<&MXmppStreamReader::OnStanza>, this);
    parser.SetCallback(
        2, XmlStreamParser::Start,
        [](XmlNode* element, void* self) {
            auto* assembler = static_cast<XmppStreamAssembler*>(self);
            if (!element)
                return;
            if (const size_t allowed = assembler->reader.StanzaAllowance(*element))
                assembler->parser.AllowStanzaBytes(allowed);
        },
        this);
    parser.SetDroppedCallback(
        [](XmlNode* element, void* self) {
            auto* assembler = static_cast<XmppStreamAssembler*>(self);
            if (element)
                assembler->HandOn([&] {
                    assembler->reader.OnStanzaDropped(*element, assembler->parser.DroppedBytes(),
                                                      assembler->parser.DroppedLimit());
                });
        },
        this);
}
