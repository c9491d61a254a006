// A stream error in words: the condition as a sentence, the server's own
// text after it.

#include "JabberStrings.h"
#include "XmlNode.h"
#include "XmppStreamError.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Only conditions in this namespace count as stream conditions; the same name under another
// namespace is treated as the server's own detail.
const char kStreamErrorsNs[] = "urn:ietf:params:xml:ns:xmpp-streams";

// Resolves a string id to its text; it is also handed to Sentence as the lookup for the
// condition's words.
CYolString StreamErrorText(int id) {
    CYolString text;
    JabberDefaultUiString(id, text);
    return text;
}

struct ErrorChild {
    std::string name;
    std::string xmlns;
    std::string text;
};

XmlNode ErrorOf(const std::vector<ErrorChild>& children) {
    XmlNode error("stream:error");
    for (const ErrorChild& child : children) {
        // A child with no xmlns is added without a namespace, which the cases use for text and for
        // older condition names.
        XmlNode& added = child.xmlns.empty() ? error.AddChild(child.name)
                                             : error.AddNsChild(child.name, CYolString::FromUtf8(child.xmlns));
        // Text is set only when given, so condition elements stay empty.
        if (!child.text.empty())
            added.SetText(CYolString::FromUtf8(child.text));
    }
    return error;
}

TEST(XmppStreamError, TheConditionReadsAsASentenceWithTheServersTextAfterIt) {
    // Across these cases a blank text is ignored, text is trimmed, the order of children does not
    // matter, elements outside the streams namespace are passed over, and an unknown condition
    // falls back to a general sentence.
    const struct {
        const char* what;
        std::vector<ErrorChild> children;
        std::string said;
    } cases[] = {
        {"a shutdown with the server's words",
         {{"system-shutdown", kStreamErrorsNs, ""}, {"text", kStreamErrorsNs, "Received SIGTERM"}},
         "The server is shutting down: Received SIGTERM"},
        {"no text", {{"conflict", kStreamErrorsNs, ""}}, "The account signed in elsewhere with the same resource"},
        {"the text first, a blank one", {{"text", kStreamErrorsNs, " \n "}, {"host-unknown", kStreamErrorsNs, ""}},
         "The server does not serve the account's domain"},
        {"the server's own detail beside the condition",
         {{"too-many-hosts", "urn:example:errors", ""}, {"policy-violation", kStreamErrorsNs, ""},
          {"text", "", "  Too many hosts\n"}},
         "The server ended the connection under its rules: Too many hosts"},
        {"the older name of broken XML", {{"xml-not-well-formed", "", ""}},
         "The server found broken XML in what the program sent"},
        {"a condition no table knows", {{"frobnicated", kStreamErrorsNs, ""}, {"text", "", "why"}},
         "The server ended the connection: why"},
        {"only a text", {{"text", "", "gone"}}, "The server ended the connection: gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XmppStreamError::Sentence(ErrorOf(c.children), &StreamErrorText).ToUtf8(), c.said);
    }
}

// Every condition a server may send has a sentence of its own.
TEST(XmppStreamError, EachConditionOfTheStandardHasItsOwnSentence) {
    const char* const conditions[] = {
        "bad-format", "bad-namespace-prefix", "conflict", "connection-timeout", "host-gone", "host-unknown",
        "improper-addressing", "internal-server-error", "invalid-from", "invalid-namespace", "invalid-xml",
        "not-authorized", "not-well-formed", "policy-violation", "remote-connection-failed", "reset",
        "resource-constraint", "restricted-xml", "see-other-host", "system-shutdown", "undefined-condition",
        "unsupported-encoding", "unsupported-feature", "unsupported-stanza-type", "unsupported-version"};
    std::set<std::string> sentences;
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        // Each condition is mapped to its string id and then to the text shown.
        const std::string sentence = StreamErrorText(XmppStreamError::ConditionStringId(condition)).ToUtf8();
        EXPECT_FALSE(sentence.empty());
        // The sentence must not contain the element's name.
        EXPECT_EQ(sentence.find(condition), std::string::npos) << "words, not the element's name";
        sentences.insert(sentence);
    }
    // The set drops duplicates, so equal sizes mean no two conditions share a sentence.
    EXPECT_EQ(sentences.size(), std::size(conditions));
}

TEST(XmppStreamError, OnlyAConflictEndsTheAccountForGood) {
    // A text child beside the condition does not change the verdict.
    EXPECT_TRUE(XmppStreamError::IsConflict(ErrorOf({{"conflict", kStreamErrorsNs, ""}, {"text", "", "Replaced"}})));
    EXPECT_FALSE(XmppStreamError::IsConflict(ErrorOf({{"system-shutdown", kStreamErrorsNs, ""}})));
    EXPECT_FALSE(XmppStreamError::IsConflict(ErrorOf({{"conflict", "urn:example:errors", ""}})))
        << "the server's own detail is no condition";
}

}  // namespace
