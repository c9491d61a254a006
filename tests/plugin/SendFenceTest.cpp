// What an account sends after its contact list kept a message waits for the
// message's record to reach the disk: the bytes are held, in order, and go
// when the sync that covers the keep answers on the account's queue; a sync
// that failed loses the connection with what it held, and so does a drop.

#include "PluginConnect.h"
#include "PluginConnectionSocket.h"
#include "PluginSendFence.h"
#include "RecordingSockets.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class SendFenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection.HoldBehind(*fence);
        ASSERT_EQ(connection.Open(7, U("example.org"), 2042), PluginConnect::Started);
    }

    // The list keeps a message; its sync answers when the test says.
    void Keep() {
        fence->Raise([this](std::function<void(bool)> then) {
            if (onDisk)
                return false;
            pending.push_back(std::move(then));
            return true;
        });
    }
    // The oldest sync answers, and the account takes its wake-up.
    void Answer(bool synced) {
        ASSERT_FALSE(pending.empty());
        const std::function<void(bool)> then = pending.front();
        pending.erase(pending.begin());
        then(synced);
        if (wakes > 0) {
            wakes = 0;
            fence->Release();
        }
    }

    YolTest::RecordingSockets sockets;
    PluginConnectionSocket connection{[this] { return &sockets; }, PluginDropRule::KeepUntilClosed};
    int wakes = 0;
    std::vector<Sockets::CYolSocket*> lost;
    std::unique_ptr<PluginSendFence> fence = std::make_unique<PluginSendFence>(
        [this] { ++wakes; }, [this](Sockets::CYolSocket* socket) { lost.push_back(socket); });
    bool onDisk = false;
    std::vector<std::function<void(bool)>> pending;
};

TEST_F(SendFenceTest, WhatFollowsAKeepWaitsForItsSyncAndGoesInOrder) {
    EXPECT_TRUE(connection.Send("hello"));
    EXPECT_EQ(sockets.TakeSent(), "hello") << "nothing kept: nothing waits";
    Keep();
    EXPECT_TRUE(connection.Send("receipt 1"));
    EXPECT_TRUE(connection.Send(" ping"));
    Keep();
    EXPECT_TRUE(connection.Send(" receipt 2"));
    EXPECT_EQ(sockets.TakeSent(), "");
    Answer(true);
    EXPECT_EQ(sockets.TakeSent(), "receipt 1 ping") << "what the second keep holds waits for its own sync";
    EXPECT_TRUE(connection.Send(" message"));
    EXPECT_EQ(sockets.TakeSent(), "");
    Answer(true);
    EXPECT_EQ(sockets.TakeSent(), " receipt 2 message");
    onDisk = true;
    Keep();
    EXPECT_TRUE(connection.Send("after"));
    EXPECT_EQ(sockets.TakeSent(), "after") << "a keep already on disk holds nothing";
    EXPECT_TRUE(lost.empty());
}

TEST_F(SendFenceTest, ASyncThatFailedLosesTheConnectionWithWhatItHeld) {
    Keep();
    EXPECT_TRUE(connection.Send("receipt"));
    Answer(false);
    EXPECT_EQ(sockets.TakeSent(), "");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_TRUE(connection.Owns(lost[0])) << "lost as a close of its socket would lose it";
}

TEST_F(SendFenceTest, ADroppedConnectionDropsWhatItHeld) {
    Keep();
    EXPECT_TRUE(connection.Send("receipt of the old session"));
    connection.Drop();
    EXPECT_FALSE(connection.Send("nothing to send on")) << "no socket";
    ASSERT_EQ(connection.Open(7, U("example.org"), 2042), PluginConnect::Started);
    Keep();
    EXPECT_TRUE(connection.Send("login"));
    Answer(true);
    Answer(true);
    EXPECT_EQ(sockets.TakeSent(), "login");
}

TEST_F(SendFenceTest, AnAnswerAfterTheAccountWentWakesNothing) {
    Keep();
    fence.reset();
    Answer(true);
    EXPECT_EQ(wakes, 0);
}

// A session's last words (its goodbye, its stream's end) are the last
// bytes of its connection: what the account would answer after them is not
// sent, and they still go in their turn behind a keep.
TEST_F(SendFenceTest, NothingGoesAfterTheLastWordsUntilTheNextConnection) {
    Keep();
    EXPECT_TRUE(connection.Send("receipt"));
    EXPECT_TRUE(connection.Send(" bye"));
    connection.EndSending();
    EXPECT_FALSE(connection.Send(" late answer"));
    Answer(true);
    EXPECT_EQ(sockets.TakeSent(), "receipt bye");
    EXPECT_FALSE(connection.Send(" later still"));
    EXPECT_EQ(sockets.TakeSent(), "");
    ASSERT_EQ(connection.Open(7, U("example.org"), 2042), PluginConnect::Started);
    EXPECT_TRUE(connection.Send("hello"));
    EXPECT_EQ(sockets.TakeSent(), "hello");
}

}  // namespace
