// The framed connection under every plug-in's stream: opening and dropping
// its socket, cutting what each data event brings into whole frames, and a
// reader that drops the connection while it handles one. A tiny cutter
// stands in for the protocols' assemblers: one length byte, then that many
// bytes; a length of 0xFF breaks the stream.

#include "PluginConnect.h"
#include "PluginFramedConnection.h"
#include "RecordingSockets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LengthByteCutter {
public:
    enum class Result { NeedMore, Frame, Broken };
    using Frame = std::string_view;

    void Append(std::string_view bytes) { buffer.append(bytes); }
    Result Next(Frame& frame) {
        buffer.erase(0, consumed);
        consumed = 0;
        if (buffer.empty())
            return Result::NeedMore;
        const auto length = static_cast<unsigned char>(buffer[0]);
        if (length == 0xFF)
            return Result::Broken;
        if (buffer.size() < 1u + length)
            return Result::NeedMore;
        frame = std::string_view(buffer).substr(1, length);
        consumed = 1u + length;
        return Result::Frame;
    }
    // Frees the buffer, so that a frame still handed out points at nothing.
    void Clear() {
        std::string().swap(buffer);
        consumed = 0;
    }

private:
    std::string buffer;
    size_t consumed = 0;
};

using CutConnection = PluginFramedConnection<LengthByteCutter>;

// One frame on the wire.
std::string Framed(const std::string& body) { return std::string(1, static_cast<char>(body.size())) + body; }

class FramedConnectionTest : public ::testing::Test {
protected:
    // Queues `bytes` as one chunk and gives the connection its data event.
    CutConnection::ReadResult Arrive(CutConnection& connection, const std::string& bytes) {
        sockets.Queue(bytes);
        return connection.OnData(static_cast<int>(bytes.size()));
    }
    CutConnection::SocketsLookup Lookup() {
        return [this] { return &sockets; };
    }

    YolTest::RecordingSockets sockets;
    std::vector<std::string> frames;
};

TEST_F(FramedConnectionTest, EveryFrameArrivesOnceWholeHoweverTheStreamIsSplit) {
    const std::string stream = Framed("one") + Framed("") + Framed(std::string(200, 'x')) + Framed("four");
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        frames.clear();
        CutConnection connection(Lookup(), PluginDropRule::KeepUntilClosed,
                                 [this](std::string_view frame) { frames.emplace_back(frame); });
        ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
        for (size_t at = 0; at < stream.size(); at += piece)
            ASSERT_EQ(Arrive(connection, stream.substr(at, piece)), CutConnection::ReadResult::Ok);
        EXPECT_EQ(frames, (std::vector<std::string>{"one", "", std::string(200, 'x'), "four"}));
    }
}

TEST_F(FramedConnectionTest, ABrokenStreamIsReportedAfterTheFramesBeforeIt) {
    CutConnection connection(Lookup(), PluginDropRule::KeepUntilClosed,
                             [this](std::string_view frame) { frames.emplace_back(frame); });
    ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
    EXPECT_EQ(Arrive(connection, Framed("ok") + "\xFF" + Framed("never")), CutConnection::ReadResult::Broken);
    EXPECT_EQ(frames, std::vector<std::string>{"ok"});
}

TEST_F(FramedConnectionTest, AReadThatBringsNothingFails) {
    CutConnection connection(Lookup(), PluginDropRule::KeepUntilClosed, [](std::string_view) {});
    ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
    // The event announces bytes the service does not have.
    EXPECT_EQ(connection.OnData(10), CutConnection::ReadResult::Failed);
}

// The reader drops the connection while it holds a frame that points into
// the assembler's buffer: the frame stays readable to the end of the
// handler, nothing after it is delivered, the rest of the event stays
// unread, and the next connection starts from an empty buffer.
TEST_F(FramedConnectionTest, AReaderThatDropsTheConnectionMidReadGetsNoFurtherFrames) {
    CutConnection* self = nullptr;
    CutConnection connection(Lookup(), PluginDropRule::KeepUntilClosed, [&](std::string_view frame) {
        if (frame == "stop")
            self->Drop();
        frames.emplace_back(frame);
    });
    self = &connection;
    ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
    const std::string first = Framed("a") + Framed("stop") + Framed("late") + "\x05" "par";
    const std::string second = Framed("unread");
    sockets.Queue(first);
    sockets.Queue(second);
    EXPECT_EQ(connection.OnData(static_cast<int>(first.size() + second.size())), CutConnection::ReadResult::Ok);
    EXPECT_EQ(frames, (std::vector<std::string>{"a", "stop"}));
    EXPECT_EQ(sockets.Pending(), second.size());
    EXPECT_FALSE(connection.IsOpen());

    sockets.chunks.clear();
    ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
    EXPECT_EQ(Arrive(connection, Framed("fresh")), CutConnection::ReadResult::Ok);
    EXPECT_EQ(frames.back(), "fresh");
}

TEST_F(FramedConnectionTest, OpenReportsWhyNoConnectStarted) {
    CutConnection connection(Lookup(), PluginDropRule::KeepUntilClosed, [](std::string_view) {});
    CutConnection serviceless([] { return static_cast<Sockets::CSocketsManager*>(nullptr); },
                              PluginDropRule::KeepUntilClosed, [](std::string_view) {});
    EXPECT_EQ(serviceless.Open(7, U("example.org"), 5190), PluginConnect::NoService);

    sockets.failCreate = true;
    EXPECT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::NoSocket);
    sockets.failCreate = false;

    sockets.connectResult = -7;
    EXPECT_EQ(connection.Open(7, U("example.org"), 5190), -7);
    EXPECT_FALSE(connection.IsOpen());

    sockets.connectResult = 0;
    ASSERT_EQ(connection.Open(9, U("chat.example.org"), 443, true), PluginConnect::Started);
    const YolTest::RecordingSockets::ConnectCall& call = sockets.connects.back();
    EXPECT_EQ(sockets.live[call.socket], 9u);
    EXPECT_EQ(call.settings.host.ToUtf8(), "chat.example.org");
    EXPECT_EQ(call.settings.port, 443u);
    EXPECT_EQ(call.settings.secure, 1u);
}

// A dropped socket either waits for its close report, so that no new socket
// takes its address while its events are queued, or goes at once.
TEST_F(FramedConnectionTest, ADroppedSocketGoesWhenItsRuleSays) {
    struct Case {
        PluginDropRule rule;
        bool keptUntilClosed;
    } cases[] = {{PluginDropRule::KeepUntilClosed, true}, {PluginDropRule::DestroyAtOnce, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptUntilClosed);
        YolTest::RecordingSockets fresh;
        CutConnection connection([&fresh] { return &fresh; }, c.rule, [](std::string_view) {});
        ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
        Sockets::CYolSocket* old = fresh.connects.back().socket;
        ASSERT_EQ(connection.Open(7, U("example.org"), 5190), PluginConnect::Started);
        EXPECT_FALSE(connection.Owns(old));
        EXPECT_TRUE(connection.Owns(fresh.connects.back().socket));
        EXPECT_EQ(fresh.IsValidSocket(old), c.keptUntilClosed);
        EXPECT_EQ(connection.ReleaseDropped(old), c.keptUntilClosed);
        EXPECT_FALSE(fresh.IsValidSocket(old));
        EXPECT_EQ(fresh.closes, 1);
    }
}

}  // namespace
