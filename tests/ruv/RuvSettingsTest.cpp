// The account's settings in the protocols manager's store: defaults of a
// fresh account, the stored password's scrambled hex, and what a save
// writes and leaves alone.

#include "CRuvSettings.h"
#include "RuvTestSupport.h"
#include "XmppAccountHarness.h"

#include <gtest/gtest.h>

namespace {

using RuvTest::Hex;
using XmppTest::U;

// The account id that every test reads and writes under.
constexpr unsigned int kAccount = 7;

class RuvSettingsStore : public ::testing::Test {
protected:
    // Reads a blob into a 64-byte buffer: size goes in as the capacity and comes back as the
    // length, and a failed read gives an empty string.
    std::string Blob(const char* key) {
        char buffer[64];
        unsigned int size = sizeof(buffer);
        if (!manager.GetAccountBlob(kAccount, U(key), buffer, size))
            return {};
        return std::string(buffer, size);
    }

    XmppTest::XmppFakeProtocolsManager manager;
    // Bound to the fake manager and to account 7 for every test.
    CRuvSettingsStore store{&manager, kAccount};
};

TEST(RuvPasswordText, ScramblingTwiceGivesTheTextBack) {
    const std::string text = "5EBE2294ECD0E0F08EAB7690D2A6EE69";
    const std::string scrambled = ScramblePasswordText(text);
    EXPECT_NE(scrambled, text);
    // Byte 0: ~('5' + 1) = ~0x36 = 0xc9.
    EXPECT_EQ(Hex(scrambled.substr(0, 1)), "c9");
    // Scrambling is its own inverse, so the same call unscrambles.
    EXPECT_EQ(ScramblePasswordText(scrambled), text);
}

TEST_F(RuvSettingsStore, AFreshAccountLoadsTheDefaultsAndItsSaveFillsTheConnection) {
    CRuvSettings settings;
    // Both are set opposite to their defaults, so the load must overwrite them.
    settings.showStandardIcon = true;
    settings.typingNotification = false;
    store.Load(settings);
    // A load from a fresh store still marks the settings as loaded.
    EXPECT_TRUE(settings.loaded);
    EXPECT_TRUE(settings.login.IsEmpty());
    EXPECT_EQ(settings.passwordDigest, (std::array<uint8_t, 16>{}));
    EXPECT_FALSE(settings.showStandardIcon);
    EXPECT_TRUE(settings.showPrivStatusInStatusbar && settings.showClientsIcons && settings.typingNotification &&
                settings.xStatusAutoRequest);
    // The getters give the default connection before anything is stored.
    EXPECT_EQ(store.GetServer().ToUtf8(), "login.ruv.example.net");
    EXPECT_EQ(store.GetPort(), 5190u);
    EXPECT_EQ(store.GetKeepAlive(), 1);
    EXPECT_EQ(store.GetLoadCl(), 1);
    EXPECT_EQ(store.GetAutoSwitchPrivacy(), 0);

    // Saving a fresh account's settings writes the connection keys it lacked, with the default
    // port, and writes SrvEnabled as 1.
    store.Save(settings);
    EXPECT_TRUE(manager.HasValue("SrvConServer"));
    unsigned int port = 0;
    EXPECT_TRUE(manager.GetAccountDword(kAccount, U("SrvConPort"), port));
    EXPECT_EQ(port, 5190u);
    unsigned char enabled = 0;
    EXPECT_TRUE(manager.GetAccountByte(kAccount, U("SrvEnabled"), enabled));
    EXPECT_EQ(enabled, 1);
}

TEST_F(RuvSettingsStore, TheDigestSurvivesASaveAndALoad) {
    CRuvSettings settings;
    store.Load(settings);
    settings.login = U("100200");
    // The bytes 0xA0 to 0xAF, whose hex is easy to read back.
    for (size_t i = 0; i < settings.passwordDigest.size(); ++i)
        settings.passwordDigest[i] = static_cast<uint8_t>(0xA0 + i);
    store.Save(settings);
    // Unscrambled, the stored blob is the digest as 32 uppercase hex characters.
    EXPECT_EQ(ScramblePasswordText(Blob("SrvLogPass")), "A0340E142F4991D7C39F7F2044B543E8");

    CRuvSettings again;
    store.Load(again);
    EXPECT_EQ(again.login.ToUtf8(), "100200");
    EXPECT_EQ(again.passwordDigest, settings.passwordDigest);
}

TEST_F(RuvSettingsStore, AStoredPasswordThatIsNotThirtyTwoHexCharactersGivesNoDigest) {
    // Four characters, 32 characters that are not hex, and 33 hex characters.
    const std::string blobs[] = {ScramblePasswordText("A0A1"), ScramblePasswordText(std::string(32, 'z')),
                                 ScramblePasswordText(std::string(33, 'A'))};
    for (const std::string& blob : blobs) {
        manager.SetAccountBlob(kAccount, U("SrvLogPass"), blob.data(), static_cast<unsigned int>(blob.size()));
        CRuvSettings settings;
        // A non-zero digest beforehand shows that the load clears it.
        settings.passwordDigest.fill(1);
        store.Load(settings);
        EXPECT_EQ(settings.passwordDigest, (std::array<uint8_t, 16>{})) << Hex(blob);
    }
}

TEST_F(RuvSettingsStore, ASaveWritesNothingBeforeALoadAndKeepsTheConnectionKeys) {
    CRuvSettings unloaded;
    // A Save before any Load writes nothing at all.
    store.Save(unloaded);
    EXPECT_FALSE(manager.HasValue("SrvLogName"));
    EXPECT_FALSE(manager.HasValue("SrvConServer"));

    // Connection values set through the store survive a later load and save.
    store.SetServer(U("127.0.0.1"));
    store.SetPort(15190);
    CRuvSettings settings;
    store.Load(settings);
    store.Save(settings);
    EXPECT_EQ(store.GetServer().ToUtf8(), "127.0.0.1");
    EXPECT_EQ(store.GetPort(), 15190u);
}

TEST_F(RuvSettingsStore, FileTransfersMeetAtTheAccountsOwnServerUnlessTheAccountNamesAnotherProxy) {
    const CYolString own = U("oscar.example.org");
    // With no proxy stored, transfers use the server passed in, on port 5190.
    EXPECT_EQ(store.GetTransferProxy(own).ToUtf8(), "oscar.example.org");
    EXPECT_EQ(store.GetTransferProxyPort(), 5190u);
    // An empty proxy name counts as none.
    manager.SetAccountString(kAccount, U("SrvFTProxy"), U(""), false);
    EXPECT_EQ(store.GetTransferProxy(own).ToUtf8(), "oscar.example.org");
    manager.SetAccountString(kAccount, U("SrvFTProxy"), U("ars.example.org"), false);
    manager.SetAccountDword(kAccount, U("SrvFTProxyPort"), 443);
    EXPECT_EQ(store.GetTransferProxy(own).ToUtf8(), "ars.example.org");
    EXPECT_EQ(store.GetTransferProxyPort(), 443u);
}

TEST(RuvSettingsWithoutStore, EveryGetterAnswersItsDefault) {
    // Without a manager, Load leaves the settings unloaded and the getters still return defaults.
    CRuvSettingsStore store(nullptr, kAccount);
    CRuvSettings settings;
    store.Load(settings);
    store.Save(settings);
    EXPECT_FALSE(settings.loaded);
    EXPECT_EQ(store.GetPort(), 5190u);
    EXPECT_EQ(store.GetKeepAlive(), 1);
}

}  // namespace
