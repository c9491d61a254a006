// The stream parser on real server traffic: what each stanza becomes, the
// same result however the bytes are split, and the way it treats input that
// is not what a server should send.

#include "XmlTestSupport.h"

namespace {

// One recorded piece of server traffic and what the parser must make of it; the test suites below
// are instantiated from a list of these.
struct Fixture {
    // Used as the suffix of each test's name by the instantiation lambda, so it must be a valid
    // gtest name (letters, digits and underscores only).
    const char* name;
    std::string input;
    // Expected dumps in delivery order: attributes as name='value' with entities decoded and
    // always single-quoted, text in double quotes, children in braces separated by "; ".
    std::vector<std::string> stanzas;
    // Whether the closing </stream:stream> must be seen; only the StreamEnd case sets it.
    bool ended = false;
};

// Built once as a function-local static and handed to ValuesIn. In RosterResult, whitespace right
// after a start tag survives as text ("\n  " for iq), while the whitespace after each </item> does
// not, so query ends up with its leading "\n    " only.
const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"StreamHeaderAlone", InStream("\n"), {}},
        {"FeaturesWithMechanisms",
         InStream("<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"
                  "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>DIGEST-MD5</mechanism>"
                  "<mechanism>PLAIN</mechanism></mechanisms><compression xmlns='http://jabber.org/features/compress'>"
                  "<method>zlib</method></compression><auth xmlns='http://jabber.org/features/iq-auth'/>"
                  "</stream:features>"),
         {"stream:features {starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'; "
          "mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl' {mechanism \"DIGEST-MD5\"; mechanism \"PLAIN\"}; "
          "compression xmlns='http://jabber.org/features/compress' {method \"zlib\"}; "
          "auth xmlns='http://jabber.org/features/iq-auth'}"}},
        {"SaslChallenge",
         InStream("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cmVhbG09ImV4YW1wbGUub3JnIixub25jZT0iT0E2"
                  "TUc5dEVRR20yaGgiLHFvcD0iYXV0aCIsY2hhcnNldD11dGYtOCxhbGdvcml0aG09bWQ1LXNlc3M=</challenge>"),
         {"challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl' \"cmVhbG09ImV4YW1wbGUub3JnIixub25jZT0iT0E2TUc5dEVRR20y"
          "aGgiLHFvcD0iYXV0aCIsY2hhcnNldD11dGYtOCxhbGdvcml0aG09bWQ1LXNlc3M=\""}},
        {"RosterResult",
         InStream("<iq type='result' id='yol_3' to='alice@example.org/Yol'>\n"
                  "  <query xmlns='jabber:iq:roster' ver='ver7'>\n"
                  "    <item jid='bob@example.org' name='Bob &amp; Co' subscription='both'><group>Friends</group></item>\n"
                  "    <item jid='ivan@example.ru' name=\"Иван\" subscription='to' ask='subscribe'>"
                  "<group>Работа</group><group>Friends</group></item>\n"
                  "  </query>\n</iq>"),
         {"iq type='result' id='yol_3' to='alice@example.org/Yol' \"\n  \" {query xmlns='jabber:iq:roster' "
          "ver='ver7' \"\n    \" {item jid='bob@example.org' name='Bob & Co' subscription='both' {group \"Friends\"}; "
          "item jid='ivan@example.ru' name='Иван' subscription='to' ask='subscribe' {group \"Работа\"; group "
          "\"Friends\"}}}"}},
        {"PresenceWithCaps",
         InStream("<presence from='bob@example.org/laptop' to='alice@example.org/Yol' xml:lang='en'><show>away</show>"
                  "<status>At lunch &lt;back at 2&gt;</status><priority>-1</priority>"
                  "<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' node='http://psi-im.org' "
                  "ver='QgayPKawpkPSDYmwT/WM94uAlu0='/></presence>"),
         {"presence from='bob@example.org/laptop' to='alice@example.org/Yol' xml:lang='en' {show \"away\"; status "
          "\"At lunch <back at 2>\"; priority \"-1\"; c xmlns='http://jabber.org/protocol/caps' hash='sha-1' "
          "node='http://psi-im.org' ver='QgayPKawpkPSDYmwT/WM94uAlu0='}"}},
        {"MessageWithBodyAndChatStates",
         InStream("<message from='ivan@example.ru/phone' to='alice@example.org/Yol' type='chat' id='m1'>"
                  "<body>Привет! 2 &lt; 3 &amp;&amp; 4 &gt; 1 &#x1F600; &#1046;</body>"
                  "<active xmlns='http://jabber.org/protocol/chatstates'/></message>"
                  "<message from='ivan@example.ru/phone' to='alice@example.org/Yol' type='chat'>"
                  "<composing xmlns='http://jabber.org/protocol/chatstates'/></message>"),
         {"message from='ivan@example.ru/phone' to='alice@example.org/Yol' type='chat' id='m1' {body \"Привет! 2 < 3 "
          "&& 4 > 1 😀 Ж\"; active xmlns='http://jabber.org/protocol/chatstates'}",
          "message from='ivan@example.ru/phone' to='alice@example.org/Yol' type='chat' {composing "
          "xmlns='http://jabber.org/protocol/chatstates'}"}},
        {"StreamEnd",
         InStream("<presence type='unavailable' from='bob@example.org/laptop'/>\n</stream:stream>\n"),
         {"presence type='unavailable' from='bob@example.org/laptop'"},
         true},
        {"CommentsCDataAndQuotedMarkup",
         InStream("<!-- server banner --><message to='a@b' note='x > y &apos;q&apos; \"z\"'>"
                  "<body><![CDATA[<b>&amp;</b> ]]>tail</body></message>"),
         {"message to='a@b' note='x > y 'q' \"z\"' {body \"<b>&amp;</b> tail\"}"}},
    };
    // ValuesIn copies the elements at instantiation, so the static only has to live until then.
    return fixtures;
}

// Each test below runs once per Fixture, under the name the instantiation gives it.
class ParserFixtures : public testing::TestWithParam<Fixture> {};

TEST_P(ParserFixtures, DeliversEachStanzaWhenItCloses) {
    const Fixture& fixture = GetParam();
    // The whole input in one Feed: the reference result that every chunked run is compared
    // against.
    ParseRun run = FeedWhole(fixture.input);
    EXPECT_EQ(run.error, XmlParseError::None);
    EXPECT_EQ(run.header, kStreamHeaderDump);
    EXPECT_EQ(run.stanzas, fixture.stanzas);
    EXPECT_EQ(run.ended, fixture.ended);
    // leftOver of 0 means Feed took every byte, so no fixture may end inside an unfinished
    // construct.
    EXPECT_EQ(run.leftOver, 0u);
}

TEST_P(ParserFixtures, GivesTheSameStanzasFedOneByteAtATime) {
    // Compares whole ParseRuns, so the header, stanzas, error, ended flag and counters must all
    // agree with a single Feed.
    ParseRun run = FeedBytewise(GetParam().input);
    EXPECT_EQ(run, FeedWhole(GetParam().input));
    EXPECT_EQ(run.leftOver, 0u);
}

// Two chunks for every split point: with a 100-byte input and cut 37 the chunks are 37 and 63
// bytes, so every token boundary is broken at least once.
TEST_P(ParserFixtures, GivesTheSameStanzasSplitInTwoAtEveryOffset) {
    const std::string& input = GetParam().input;
    ParseRun whole = FeedWhole(input);
    // Cuts at 0 or at size would give one chunk only, which the whole-input run already covers.
    for (size_t cut = 1; cut < input.size(); ++cut) {
        bool first = true;
        // The lambda is asked for the next chunk size with the remaining byte count; the first
        // call returns cut, and every later call returns all that is left.
        ParseRun run = FeedInChunks(input, [&](size_t rest) {
            size_t chunk = first ? cut : rest;
            first = false;
            return chunk;
        });
        // ASSERT rather than EXPECT stops at the first failing cut instead of reporting hundreds
        // of them.
        ASSERT_EQ(run, whole) << "cut at " << cut;
    }
}

TEST_P(ParserFixtures, GivesTheSameStanzasInRandomChunks) {
    ParseRun whole = FeedWhole(GetParam().input);
    // Fixed seeds keep the random chunking repeatable, so a failure can be rerun with the reported
    // seed.
    for (unsigned seed = 1; seed <= 50; ++seed)
        ASSERT_EQ(FeedRandomly(GetParam().input, seed), whole) << "seed " << seed;
}

TEST_P(ParserFixtures, ReadsBackWhatTheWriterWritesOfEachStanza) {
    ParseRun first = FeedWhole(GetParam().input);
    // Parse, write each stanza out, parse the writing: the same trees.
    XmlStreamParser parser;
    // The rewritten text needs its own stream header, because FeedWhole only delivers stanzas
    // inside an open stream.
    std::string rewritten = std::string(kStreamHeader);
    // Depth 2 is the stanza level, under the depth-1 stream element; each finished stanza is
    // serialized as it closes.
    parser.SetCallback(2, XmlStreamParser::End,
                       [](XmlNode* element, void* context) { *static_cast<std::string*>(context) += element->Serialize(); },
                       &rewritten);
    // The input already holds the header, so this parser has a stream open before any stanza
    // arrives.
    parser.Feed(GetParam().input);
    ASSERT_FALSE(parser.Failed());
    // Only the stanzas are compared; the rewritten stream never closes, so its ended flag can
    // differ from the first run in the StreamEnd case.
    ParseRun second = FeedWhole(rewritten);
    EXPECT_EQ(second.error, XmlParseError::None);
    EXPECT_EQ(second.stanzas, first.stanzas);
}

INSTANTIATE_TEST_SUITE_P(ServerTraffic, ParserFixtures, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

// --- the reading rules themselves

struct Collector {
    // Registers its End callback with this as context, so a Collector must stay where it was
    // built; a copy or move would leave the callback writing into the old object.
    XmlStreamParser parser;
    std::vector<std::string> stanzas;
    Collector() {
        parser.SetCallback(2, XmlStreamParser::End,
                           [](XmlNode* element, void* context) {
                               // Dump text is collected rather than nodes, so the comparisons are
                               // against the same notation as the fixtures.
                               static_cast<Collector*>(context)->stanzas.push_back(Dump(*element));
                           },
                           this);
    }
};

// Both spellings, with and without a blank before "/>", must produce the stanza within the same
// Feed, without waiting for more bytes.
TEST(XmlStreamParser, HandsAnEmptyStanzaWithAttributesOverAtOnce) {
    for (std::string_view stanza : {"<presence type='unavailable'/>", "<presence type='unavailable' />"}) {
        Collector c;
        // The header goes in a separate Feed, so the return value checked below counts the
        // stanza's bytes only.
        c.parser.Feed(kStreamHeader);
        EXPECT_EQ(c.parser.Feed(stanza), stanza.size());
        EXPECT_EQ(c.stanzas, std::vector<std::string>{"presence type='unavailable'"}) << stanza;
    }
}

// An element keeps a single run of text: the one after its last child or comment, or the leading
// one if nothing follows.
TEST(XmlStreamParser, KeepsOnlyTheCharacterDataAfterTheLastChildOrComment) {
    struct Case {
        const char* stanza;
        const char* dump;
    } cases[] = {
        {"<message><body>first<br/>last</body></message>", "message {body \"last\" {br}}"},
        {"<message><body>first<!-- c -->last</body></message>", "message {body \"last\"}"},
        {"<message><body>only<br/></body></message>", "message {body \"only\" {br}}"},
        // Whitespace right after an end or empty-element tag is no text; after
        // a start tag it is.
        {"<message>  <body> x </body>\n </message>", "message \"  \" {body \" x \"}"},
        {"<message><br/>  tail</message>", "message \"tail\" {br}"},
    };
    // A fresh Collector per case keeps the stanzas of one case out of the next.
    for (const Case& test : cases) {
        Collector c;
        c.parser.Feed(InStream(test.stanza));
        EXPECT_FALSE(c.parser.Failed()) << test.stanza;
        EXPECT_EQ(c.stanzas, std::vector<std::string>{test.dump}) << test.stanza;
    }
}

// The parser must agree with CYolString::XmlDecode on each text, in attribute values as well as in
// content.
TEST(XmlStreamParser, DecodesEntitiesAndCharacterReferencesAsXmlDecodeDoes) {
    // The cases cover leading zeros in &#0000065;, hex digits in either case, characters beyond
    // the BMP, and &amp;lt;, which decoded once leaves the literal text &lt;.
    const char* texts[] = {
        "&lt;&gt;&amp;&apos;&quot;", "&#65;&#x42;&#x6a;&#x6A;", "&#x1F600; &#128512;", "&#0000065;&amp;lt;",
        "Привет &#1046;&#x416;", "tab\tline\ncr\r",
    };
    for (const char* text : texts) {
        Collector c;
        // The attribute is delimited by single quotes; no text here holds a raw single quote,
        // which would end the value early.
        c.parser.Feed(InStream(std::string("<m a='") + text + "'>" + text + "</m>"));
        ASSERT_FALSE(c.parser.Failed()) << text;
        CYolString decoded = CYolString::XmlDecode(W(text));
        std::string expected = decoded.ToUtf8();
        // The expected dump is built from the decoded text twice: once as the attribute value and
        // once as the element's content.
        EXPECT_EQ(c.stanzas, std::vector<std::string>{"m a='" + expected + "' \"" + expected + "\""}) << text;
    }
}

// A '>' inside a quoted value does not end a tag, so an unfinished tag is left in the caller's
// hands.
TEST(XmlStreamParser, LeavesATagOpenWhileAQuotedValueHoldsAGreaterThanSign) {
    Collector c;
    c.parser.Feed(kStreamHeader);
    std::string first = "<presence><status note='a>b";
    // Only "<presence>" (10 bytes) is taken; the caller keeps the rest and must send it again.
    EXPECT_EQ(c.parser.Feed(first), std::string_view("<presence>").size());
    // The second Feed therefore starts over at "<status", repeating the bytes the first call did
    // not take.
    std::string rest = "<status note='a>b' x=\"'\">ok</status></presence>";
    EXPECT_EQ(c.parser.Feed(rest), rest.size());
    // The dump does not escape quotes, so the value ' shows as x='''.
    EXPECT_EQ(c.stanzas, std::vector<std::string>{"presence {status note='a>b' x=''' \"ok\"}"});
}

// Feed reports how many bytes it took: complete comments, whitespace and character data are taken,
// while a partial tag, comment or CDATA section is left for the next call.
TEST(XmlStreamParser, TakesCommentsAndCharacterDataButLeavesAnUnfinishedTag) {
    struct Case {
        std::string_view bytes;
        size_t taken;
    } cases[] = {
        {"<!-- keep-alive -->", 19},
        {"<!-- unfinished --", 0},
        {"<message><body>some text", 24},
        {"<message><body>some text</bo", 24},
        {"<![CDATA[ab]", 0},
        {"<", 0},
        {" \n\t", 3},
    };
    for (const Case& test : cases) {
        // Each case gets a fresh parser, since a case may leave a construct half read.
        XmlStreamParser fresh;
        fresh.Feed(kStreamHeader);
        EXPECT_EQ(fresh.Feed(test.bytes), test.taken) << test.bytes;
        EXPECT_FALSE(fresh.Failed()) << test.bytes;
    }
}

// Callback order for one stream: the depth-1 Start on the header, a depth-2 Start once a stanza's
// start tag is read, the depth-2 End when the stanza closes, and the depth-1 End on
// </stream:stream>.
TEST(XmlStreamParser, OpensTheStreamBeforeAnyStanzaAndNoticesItsEnd) {
    struct Log {
        std::vector<std::string> events;
    } log;
    XmlStreamParser parser;
    parser.SetCallback(1, XmlStreamParser::Start,
                       [](XmlNode* e, void* l) {
                           static_cast<Log*>(l)->events.push_back("open " + XmlNode::GetAttr(e, "id")->ToUtf8());
                       },
                       &log);
    parser.SetCallback(2, XmlStreamParser::Start,
                       [](XmlNode* e, void* l) {
                           // At its Start callback a stanza carries all its attributes but no
                           // children yet; the iq shows 2 0.
                           static_cast<Log*>(l)->events.push_back("begin " + e->Name() + " " +
                                                                  std::to_string(e->AttrCount()) + " " +
                                                                  std::to_string(e->ChildCount()));
                       },
                       &log);
    parser.SetCallback(2, XmlStreamParser::End,
                       [](XmlNode* e, void* l) { static_cast<Log*>(l)->events.push_back("stanza " + e->Name()); }, &log);
    parser.SetCallback(1, XmlStreamParser::End,
                       [](XmlNode* e, void* l) { static_cast<Log*>(l)->events.push_back("close " + e->Name()); }, &log);
    parser.Feed(kStreamHeader);
    EXPECT_EQ(log.events, std::vector<std::string>{"open c2s_3b5f"});
    EXPECT_FALSE(parser.StreamEnded());
    parser.Feed("<iq type='result' id='yol_1'/><message><body/>");
    // message has begun but body, at depth 3, gets no callback, and nothing more is reported until
    // </message>.
    EXPECT_EQ(log.events, (std::vector<std::string>{"open c2s_3b5f", "begin iq 2 0", "stanza iq", "begin message 0 0"}));
    parser.Feed("</message></stream:stream>");
    EXPECT_EQ(log.events, (std::vector<std::string>{"open c2s_3b5f", "begin iq 2 0", "stanza iq", "begin message 0 0",
                                                    "stanza message", "close stream:stream"}));
    EXPECT_TRUE(parser.StreamEnded());
    // After the stream closes, its element no longer sits under the root.
    EXPECT_EQ(parser.Root().ChildCount(), 0);
    // Whitespace and comments may follow the end; nothing else.
    EXPECT_EQ(parser.Feed(" \n<!-- bye -->"), 14u);
    EXPECT_FALSE(parser.Failed());
    parser.Feed("<iq/>");
    // Any element after the end of the stream is an OutsideElement error.
    EXPECT_EQ(parser.Error(), XmlParseError::OutsideElement);
}

// With no End callback registered, every element stays in the parser's tree under the stream
// element, whose depth is 1 and which stays incomplete while the stream is open.
TEST(XmlStreamParser, KeepsElementsThatHaveNoEndCallBackInTheTree) {
    XmlStreamParser parser;
    parser.Feed(InStream("<a x='1'><b/></a><c>t</c>"));
    ASSERT_EQ(parser.Root().ChildCount(), 1);
    const XmlNode& stream = parser.Root().ChildAt(0);
    EXPECT_EQ(stream.Depth(), 1);
    EXPECT_FALSE(stream.IsComplete());
    EXPECT_EQ(Dump(stream), std::string(kStreamHeaderDump) + " {a x='1' {b}; c \"t\"}");
    EXPECT_TRUE(stream.ChildAt(0).IsComplete());
    // Depths count from the stream element at 1, so b inside stanza a sits at 3.
    EXPECT_EQ(stream.ChildAt(0).ChildAt(0).Depth(), 3);
}

// The End callback receives the stanza by pointer and may move it out; either way it does not
// remain under the stream afterwards.
TEST(XmlStreamParser, LetsAnEndCallBackKeepTheStanza) {
    XmlNode kept;
    XmlStreamParser parser;
    parser.SetCallback(2, XmlStreamParser::End, [](XmlNode* e, void* k) { *static_cast<XmlNode*>(k) = std::move(*e); },
                       &kept);
    parser.Feed(InStream("<message><body>hi</body></message>"));
    EXPECT_EQ(Dump(kept), "message {body \"hi\"}");
    EXPECT_EQ(parser.Root().ChildAt(0).ChildCount(), 0);
}

// A Reset from an End callback ends the current Feed right after that stanza, as after a SASL
// success, where the stream starts over.
TEST(XmlStreamParser, StopsFeedingWhenACallBackResetsIt) {
    XmlStreamParser parser;
    parser.SetCallback(2, XmlStreamParser::End, [](XmlNode*, void* p) { static_cast<XmlStreamParser*>(p)->Reset(); },
                       &parser);
    std::string first = InStream("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    // The count covers the header and the success stanza only; "<junk>" is not taken and causes no
    // error.
    EXPECT_EQ(parser.Feed(first + "<junk>"), first.size());
    EXPECT_EQ(parser.Root().ChildCount(), 0);
    EXPECT_FALSE(parser.Failed());
    // The reset parser reads the restarted stream from its header.
    EXPECT_EQ(parser.Feed(kStreamHeader), kStreamHeader.size());
    EXPECT_EQ(parser.Root().ChildCount(), 1);
}

// Feed called from inside a callback takes nothing and returns 0, without marking the parser
// failed.
TEST(XmlStreamParser, TakesNothingFedFromInsideACallBack) {
    struct Nested {
        XmlStreamParser parser;
        // Starts at 99 so that a value of 0 proves the callback ran and its Feed was refused.
        size_t taken = 99;
    } nested;
    nested.parser.SetCallback(2, XmlStreamParser::End,
                              [](XmlNode*, void* n) {
                                  auto* self = static_cast<Nested*>(n);
                                  self->taken = self->parser.Feed("<x/>");
                              },
                              &nested);
    nested.parser.Feed(InStream("<a/><b/>"));
    EXPECT_EQ(nested.taken, 0u);
    EXPECT_FALSE(nested.parser.Failed());
}

// Callbacks exist only at depth 1 (the stream) and depth 2 (stanzas), and only for Start and End;
// anything else is refused with false.
TEST(XmlStreamParser, RefusesCallBacksForOtherDepthsAndKinds) {
    XmlStreamParser parser;
    auto noop = [](XmlNode*, void*) {};
    EXPECT_FALSE(parser.SetCallback(0, XmlStreamParser::End, noop, nullptr));
    EXPECT_FALSE(parser.SetCallback(3, XmlStreamParser::End, noop, nullptr));
    EXPECT_FALSE(parser.SetCallback(2, 2, noop, nullptr));
    EXPECT_TRUE(parser.SetCallback(2, XmlStreamParser::Start, noop, nullptr));
}

// --- input a server should never send

struct BadInput {
    const char* name;
    std::string input;
    XmlParseError error;
};

// Hex turns the spaced hex notation into bytes; going through Bytes lets NUL and invalid UTF-8 be
// spliced into a std::string, which a C string literal would cut short at the NUL.
std::string Raw(std::string_view hex) {
    Bytes b = Hex(hex);
    return std::string(b.begin(), b.end());
}

// Most inputs are wrapped in InStream so the fault comes inside an open stream; a few, such as the
// Doctype and text-before-stream cases, test what may precede the header and are raw.
const std::vector<BadInput>& BadInputs() {
    using E = XmlParseError;
    // Raw NUL is NulByte but &#0; is BadReference; invalid UTF-8 in text is BadUtf8 but inside a
    // name is BadTag; a vertical tab is not counted as a blank, so it is text before the root.
    static const std::vector<BadInput> inputs = {
        {"NulInText", InStream("<message><body>a" + Raw("00") + "b</body></message>"), E::NulByte},
        {"NulInTag", InStream("<message to='a" + Raw("00") + "'/>"), E::NulByte},
        {"NulBetweenStanzas", InStream("<a/>" + Raw("00")), E::NulByte},
        {"TruncatedUtf8", InStream("<body>" + Raw("d0") + "</body>"), E::BadUtf8},
        {"OverlongUtf8", InStream("<body>" + Raw("c0 bc") + "</body>"), E::BadUtf8},
        {"EncodedSurrogate", InStream("<body>" + Raw("ed a0 80") + "</body>"), E::BadUtf8},
        {"PastUnicode", InStream("<body>" + Raw("f4 90 80 80") + "</body>"), E::BadUtf8},
        {"StrayContinuationInAttribute", InStream("<m a='" + Raw("80") + "'/>"), E::BadUtf8},
        {"BadUtf8InName", InStream("<m" + Raw("ff") + "/>"), E::BadTag},
        {"ControlCharacter", InStream("<body>a" + Raw("01") + "</body>"), E::BadCharacter},
        {"NonCharacter", InStream("<body>" + Raw("ef bf bf") + "</body>"), E::BadCharacter},
        {"ControlInCData", InStream("<body><![CDATA[" + Raw("1b") + "]]></body>"), E::BadCharacter},
        {"UnknownEntity", InStream("<body>&nbsp;</body>"), E::BadReference},
        {"BareAmpersand", InStream("<body>you & me</body>"), E::BadReference},
        {"ReferenceToNul", InStream("<body>&#0;</body>"), E::BadReference},
        {"ReferenceToControl", InStream("<body>&#x1b;</body>"), E::BadReference},
        {"ReferenceToSurrogate", InStream("<body>&#xD800;</body>"), E::BadReference},
        {"ReferencePastUnicode", InStream("<body>&#x110000;</body>"), E::BadReference},
        {"UpperCaseHexMarker", InStream("<body>&#X41;</body>"), E::BadReference},
        {"UnterminatedReference", InStream("<body>&#65</body>"), E::BadReference},
        {"UnknownEntityInAttribute", InStream("<m a='&foo;'/>"), E::BadReference},
        {"MismatchedEndTag", InStream("<message><body></message>"), E::MismatchedEndTag},
        {"EndTagWithNothingOpen", "</stream:stream>", E::MismatchedEndTag},
        {"EndTagWithAttribute", InStream("<a></a x='1'>"), E::BadTag},
        {"EmptyName", InStream("<>"), E::BadTag},
        {"NameStartingWithDigit", InStream("<1a/>"), E::BadTag},
        {"BlankBeforeName", InStream("< a/>"), E::BadTag},
        {"AttributeWithoutValue", InStream("<option selected/>"), E::BadTag},
        {"UnquotedValue", InStream("<m a=1/>"), E::BadTag},
        {"AttributesNotSeparated", InStream("<m a='1'b='2'/>"), E::BadTag},
        {"DuplicateAttribute", InStream("<iq from='a' from='b'/>"), E::BadTag},
        {"LessThanInValue", InStream("<m a='<'/>"), E::BadTag},
        {"Doctype", "<!DOCTYPE stream [<!ENTITY x 'xxxxxxxx'>]><stream:stream>&x;", E::Declaration},
        {"EntityDeclarationInside", InStream("<!ENTITY x 'y'>"), E::Declaration},
        {"ProcessingInstruction", InStream("<?php echo 1; ?>"), E::Declaration},
        {"XmlDeclarationInsideStream", InStream("<?xml version='1.0'?>"), E::Declaration},
        {"TextBeforeStream", "hello<stream:stream>", E::OutsideElement},
        {"CDataBeforeStream", "<![CDATA[x]]><stream:stream>", E::OutsideElement},
        {"SecondRoot", InStream("</stream:stream><stream:stream>"), E::OutsideElement},
        {"TextAfterEnd", InStream("</stream:stream>junk"), E::OutsideElement},
        {"VerticalTabAsBlank", "\v" + std::string(kStreamHeader), E::OutsideElement},
    };
    // Returned for ValuesIn at instantiation, just as Fixtures() is.
    return inputs;
}

class ParserRejects : public testing::TestWithParam<BadInput> {};

// Every bad input must leave the parser Failed with exactly the listed error, a message different
// from the one for None, and an offset inside the input.
TEST_P(ParserRejects, FailsForGoodWithAClearError) {
    XmlStreamParser parser;
    parser.Feed(GetParam().input);
    EXPECT_TRUE(parser.Failed());
    EXPECT_EQ(parser.Error(), GetParam().error) << parser.ErrorText();
    EXPECT_STRNE(parser.ErrorText(), XmlParseErrorText(XmlParseError::None));
    EXPECT_LT(parser.ErrorOffset(), GetParam().input.size());
    // A failed parser takes nothing more, even a well-formed stanza.
    EXPECT_EQ(parser.Feed("<a/>"), 0u);
}

// Splitting must not move or change the failure: the byte-by-byte run and ten seeded random
// chunkings must give the same ParseRun as the whole input.
TEST_P(ParserRejects, FailsTheSameWayFedOneByteAtATime) {
    ParseRun whole = FeedWhole(GetParam().input);
    EXPECT_EQ(FeedBytewise(GetParam().input), whole);
    for (unsigned seed = 1; seed <= 10; ++seed)
        EXPECT_EQ(FeedRandomly(GetParam().input, seed), whole);
}

INSTANTIATE_TEST_SUITE_P(Malformed, ParserRejects, testing::ValuesIn(BadInputs()),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// Stanzas completed before the NUL are still delivered; only the unfinished c is lost.
TEST(XmlStreamParser, DeliversTheStanzasBeforeAFailure) {
    ParseRun run = FeedBytewise(InStream("<a/><b>x</b><c>" + Raw("00")));
    EXPECT_EQ(run.stanzas, (std::vector<std::string>{"a", "b \"x\""}));
    EXPECT_EQ(run.error, XmlParseError::NulByte);
}

// ErrorOffset counts from the first byte of the stream across Feed calls: the bad byte is the last
// one of the first input, and the later Feed, refused, adds nothing.
TEST(XmlStreamParser, PointsAtTheOffendingByte) {
    XmlStreamParser parser;
    std::string input = InStream("<body>ok" + Raw("01"));
    parser.Feed(input);
    parser.Feed("</body>");
    EXPECT_EQ(parser.Error(), XmlParseError::BadCharacter);
    EXPECT_EQ(parser.ErrorOffset(), input.size() - 1);
}

// --- limits

TEST(XmlStreamParser, AcceptsAStanzaUpToTheSizeLimitAndDropsOneByteMoreAlone) {
    // 15 bytes of tags before the 200 x and 17 after make 232, which is set as the limit: a stanza
    // of exactly maxStanzaBytes is accepted.
    std::string stanza = "<message><body>" + std::string(200, 'x') + "</body></message>";
    XmlParserLimits limits;
    limits.maxStanzaBytes = stanza.size();
    EXPECT_EQ(FeedBytewise(InStream(stanza), limits).stanzas.size(), 1u);
    // One byte more of text plus a longer start tag puts this stanza over the limit.
    const std::string big = "<message from='a@example.org/r' id='m1'><body>" + std::string(201, 'x') + "</body></message>";
    std::string input = InStream(big + "<message><body>next</body></message>");
    ParseRun run = FeedWhole(input, limits);
    // A dropped stanza is not a failure: there is no error and the next stanza is still delivered.
    EXPECT_EQ(run.error, XmlParseError::None);
    EXPECT_EQ(run.dropped, 1u);
    // The drop is reported with the start tag's dump and the full byte size of the stanza, counted
    // through its end tag.
    EXPECT_EQ(run.reported, std::vector<std::string>{"message from='a@example.org/r' id='m1'"});
    EXPECT_EQ(run.reportedBytes, std::vector<uint64_t>{big.size()});
    EXPECT_EQ(run.stanzas, std::vector<std::string>{"message {body \"next\"}"});
    EXPECT_EQ(FeedBytewise(input, limits), run);
}

// A stanza over the limit is dropped as soon as it outgrows it; each case is fed in 1000-byte
// chunks, and the largest amount held must stay within the limit plus one chunk, even though each
// case carries 1 MiB.
TEST(XmlStreamParser, DropsAnOversizedStanzaWithoutEverHoldingItWhole) {
    XmlParserLimits limits;
    limits.maxStanzaBytes = 4096;
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string stanza;
        const char* reported;
    } cases[] = {
        {"long text", "<message id='t'><body>" + big + "</body></message>", "message id='t'"},
        {"long attribute inside", "<message id='a'><x v='" + big + "'/></message>", "message id='a'"},
        {"long CDATA", "<message id='c'><body><![CDATA[" + big + "]]></body></message>", "message id='c'"},
        {"long comment", "<message id='k'><!--" + big + "--></message>", "message id='k'"},
        {"many children", "<iq id='n'>" + [] {
             std::string many;
             for (int i = 0; i < 2000; ++i)
                 many += "<item jid='contact" + std::to_string(i) + "@example.org'/>";
             return many;
         }() + "</iq>", "iq id='n'"},
        // Nothing of a start tag that alone is too large can be kept.
        {"long start tag", "<message id='" + big + "'><body>x</body></message>", ""},
        {"long empty stanza", "<presence status='" + big + "'/>", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string input = InStream(test.stanza + "<message><body>after</body></message>");
        ParseRun run = FeedInChunks(input, [](size_t) { return size_t(1000); }, limits);
        EXPECT_EQ(run.error, XmlParseError::None);
        EXPECT_LE(run.largestHeld, limits.maxStanzaBytes + 1000);
        EXPECT_EQ(run.reported, std::vector<std::string>{test.reported});
        EXPECT_EQ(run.stanzas, std::vector<std::string>{"message {body \"after\"}"});
        // Random chunking with seed 7 must give the same drops and reports as the fixed 1000-byte
        // chunks.
        EXPECT_EQ(FeedRandomly(input, 7, limits), run);
    }
}

// The answer to a request of the caller's own may outgrow the usual limit
// when the start call-back allows it; the stanza after it has the usual
// limit again, and a stranger's message as large is dropped and reported
// with its size. An unfinished construct the receiver has to keep stays
// within the usual limit even inside the allowed stanza.
TEST(XmlStreamParser, LetsTheStartCallBackAllowOneStanzaMoreThanTheUsualLimit) {
    // 20000 items of over 80 bytes each; the ASSERT below confirms that the roster is larger than
    // the default limit.
    std::string items;
    for (int i = 0; i < 20000; ++i)
        items += "<item jid='contact" + std::to_string(i) + "@example.org' subscription='both'><group>G</group></item>";
    const std::string roster = "<iq type='result' id='roster'><query xmlns='jabber:iq:roster'>" + items + "</query></iq>";
    ASSERT_GT(roster.size(), XmlParserLimits().maxStanzaBytes);
    const std::string message =
        "<message from='stranger@example.org/r' id='big'><body>" + std::string(1 << 20, 'x') + "</body></message>";
    const std::string after = "<message><body>after</body></message>";
    // Grants 64 MiB (64 << 20) to the stanza whose start tag has id 'roster' and 0 otherwise; with
    // 0, a stanza keeps the usual limit.
    const StanzaAllowance allowRoster = [](const XmlNode& start) {
        const CYolString* id = start.GetAttr("id");
        return id && *id == u"roster" ? size_t{64} << 20 : 0;
    };
    // Feeding 4096 bytes at a time.
    auto byPages = [](size_t) { return size_t(4096); };

    ParseRun run = FeedInChunks(InStream(roster + message + after), byPages, XmlParserLimits(), allowRoster);
    EXPECT_EQ(run.error, XmlParseError::None);
    ASSERT_EQ(run.stanzas.size(), 2u);
    size_t delivered = 0;
    // Counts occurrences of "item jid=" in the delivered dump to prove that all 20000 items
    // arrived.
    for (size_t at = 0; (at = run.stanzas[0].find("item jid=", at)) != std::string::npos; ++at)
        ++delivered;
    EXPECT_EQ(delivered, 20000u);
    EXPECT_EQ(run.stanzas[1], "message {body \"after\"}");
    EXPECT_EQ(run.reported, std::vector<std::string>{"message from='stranger@example.org/r' id='big'"});
    EXPECT_EQ(run.reportedBytes, std::vector<uint64_t>{message.size()});
    // Even while the allowed roster is read, the largest amount held stays within one 4096-byte
    // chunk plus 200.
    EXPECT_LE(run.largestHeld, 4096u + 200u);

    // Without the allowance the same roster is dropped, reported with its whole size, and the
    // stanza after it still arrives.
    ParseRun refused = FeedInChunks(InStream(roster + after), byPages);
    EXPECT_EQ(refused.reported, std::vector<std::string>{"iq type='result' id='roster'"});
    EXPECT_EQ(refused.reportedBytes, std::vector<uint64_t>{roster.size()});
    EXPECT_EQ(refused.stanzas, std::vector<std::string>{"message {body \"after\"}"});

    // A single 2 MiB attribute value inside the allowed stanza is an unfinished tag the parser
    // must hold, so the usual limit applies: the whole iq is dropped and reported.
    const std::string longTag = "<iq type='result' id='roster'><query><item jid='" + std::string(2 << 20, 'x') +
                                "'/></query></iq>";
    ParseRun cut = FeedInChunks(InStream(longTag + after), byPages, XmlParserLimits(), allowRoster);
    EXPECT_EQ(cut.reported, std::vector<std::string>{"iq type='result' id='roster'"});
    EXPECT_EQ(cut.reportedBytes, std::vector<uint64_t>{longTag.size()});
    EXPECT_LE(cut.largestHeld, XmlParserLimits().maxStanzaBytes + 4096);
    EXPECT_EQ(cut.stanzas, std::vector<std::string>{"message {body \"after\"}"});
}

// AllowStanzaBytes succeeds only inside a depth-2 Start callback; outside any callback, in the
// stream's Start callback or in a stanza's End callback it returns false.
TEST(XmlStreamParser, AllowsALargerStanzaOnlyFromItsStartCallBack) {
    XmlStreamParser parser;
    EXPECT_FALSE(parser.AllowStanzaBytes(64 << 20));
    struct Seen {
        XmlStreamParser* parser;
        std::vector<bool> allowed;
    } seen{&parser, {}};
    auto allow = [](XmlNode*, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->allowed.push_back(s->parser->AllowStanzaBytes(64 << 20));
    };
    parser.SetCallback(1, XmlStreamParser::Start, allow, &seen);
    parser.SetCallback(2, XmlStreamParser::Start, allow, &seen);
    parser.SetCallback(2, XmlStreamParser::End, allow, &seen);
    parser.Feed(InStream("<iq id='1'/>"));
    // One entry per callback in firing order: the stream Start, the iq Start, then the iq End.
    EXPECT_EQ(seen.allowed, (std::vector<bool>{false, true, false}));
}

// What grows too large outside any stanza cannot be dropped, so the stream fails with TooLarge: an
// unfinished 64 KiB comment, 64 KiB of text directly inside the stream, and a header with a 64 KiB
// attribute.
TEST(XmlStreamParser, FailsWhatTheServerItselfMakesTooLarge) {
    XmlParserLimits limits;
    limits.maxStanzaBytes = 4096;
    for (std::string input : {InStream("<!-- " + std::string(1 << 16, '-')),
                              InStream(std::string(1 << 16, 'x')),
                              std::string("<stream:stream a='") + std::string(1 << 16, 'x') + "'>"}) {
        ParseRun run = FeedInChunks(input, [](size_t) { return size_t(1000); }, limits);
        EXPECT_EQ(run.error, XmlParseError::TooLarge);
        // The failure comes before more than one 1000-byte chunk beyond the limit is held.
        EXPECT_LE(run.largestHeld, limits.maxStanzaBytes + 1000);
    }
}

// Without an End callback stanzas pile up in the tree and count toward the limit: each presence is
// 38 bytes, so 100 of them would be 3800 against 1000.
TEST(XmlStreamParser, CountsStanzasKeptWithoutACallBackAgainstTheLimit) {
    XmlParserLimits limits;
    limits.maxStanzaBytes = 1000;
    XmlStreamParser parser(limits);
    parser.Feed(kStreamHeader);
    // The loop stops as soon as the parser fails, since a failed parser would refuse the rest
    // anyway.
    for (int i = 0; i < 100 && !parser.Failed(); ++i)
        parser.Feed("<presence from='someone@example.org'/>");
    EXPECT_EQ(parser.Error(), XmlParseError::TooLarge);
}

// With maxDepth 4 (stream 1, message 2, x 3, y 4), z at depth 5 is skipped with all it holds; y
// remains empty, and x keeps keep and the text after it.
TEST(XmlStreamParser, SkipsOnlyTheElementsNestedTooDeepAndDeliversTheRest) {
    XmlParserLimits limits;
    limits.maxDepth = 4;
    std::string input = InStream(
        "<message id='1'><x><y><z>deep<w a='1'/><v>t</v></z></y><keep/>text</x><body>hi</body></message>"
        "<message id='2'><x><y/></x></message></stream:stream>");
    ParseRun run = FeedWhole(input, limits);
    EXPECT_EQ(run.error, XmlParseError::None);
    // Skipping an element counts in skipped, not dropped; the stanza around it is still delivered.
    EXPECT_EQ(run.dropped, 0u);
    EXPECT_EQ(run.skipped, 1u);
    EXPECT_EQ(run.stanzas, (std::vector<std::string>{"message id='1' {x \"text\" {y; keep}; body \"hi\"}",
                                                     "message id='2' {x {y}}"}));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(FeedBytewise(input, limits), run);
}

// 10000 nested n elements do not stop delivery: the levels past maxDepth are skipped as one
// subtree, while body and thread arrive intact.
TEST(XmlStreamParser, DeliversTheBodyBesideTenThousandNestedElements) {
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<n>";
    for (int i = 0; i < 10000; ++i)
        nested += "</n>";
    std::string input = InStream("<message from='b@example.org'><body>hi</body>" + nested + "<thread>t</thread></message>");
    ParseRun run = FeedWhole(input);
    ASSERT_EQ(run.error, XmlParseError::None);
    ASSERT_EQ(run.stanzas.size(), 1u);
    // The stanza sits at depth 2: its elements down to depth 32 are kept.
    std::string kept = "n";
    // The chain starts with the innermost kept n and wraps one level for each depth from 4 to
    // maxDepth, so with message at 2 the first n sits at 3 and maxDepth - 2 n elements remain.
    for (int depth = 4; depth <= XmlParserLimits().maxDepth; ++depth)
        kept = "n {" + kept + "}";
    EXPECT_EQ(run.stanzas[0], "message from='b@example.org' {body \"hi\"; " + kept + "; thread \"t\"}");
    EXPECT_EQ(run.skipped, 1u);
    EXPECT_EQ(FeedRandomly(input, 3), run);
}

// An element with too many attributes is skipped when nested and dropped when it is the stanza
// itself; neither kind of drop is reported, unlike a size drop.
TEST(XmlStreamParser, SkipsElementsWithTooManyAttributesAndDropsSuchStanzas) {
    XmlParserLimits limits;
    limits.maxAttributes = 6;  // as many as the stream header has
    const std::string seven = "a='1' b='2' c='3' d='4' e='5' f='6' g='7'";
    // Two iq stanzas with seven attributes are dropped, the message loses its seven-attribute x
    // with the y inside it, and the last iq, with exactly six, is kept.
    std::string input = InStream("<iq " + seven + "><query/></iq><iq " + seven + "/><message><x " + seven +
                                 "><y/></x><body>b</body></message><iq a='1' b='2' c='3' d='4' e='5' f='6'/>");
    ParseRun run = FeedWhole(input, limits);
    EXPECT_EQ(run.error, XmlParseError::None);
    EXPECT_EQ(run.dropped, 2u);
    EXPECT_TRUE(run.reported.empty());
    EXPECT_EQ(run.stanzas,
              (std::vector<std::string>{"message {body \"b\"}", "iq a='1' b='2' c='3' d='4' e='5' f='6'"}));
    EXPECT_EQ(FeedBytewise(input, limits), run);
}

// With maxDepth 3, y at depth 4 is skipped; quoted '>' and '/>' inside its tags and </x> inside
// its comment, CDATA and processing instruction must not end the skipping early.
TEST(XmlStreamParser, FollowsSkippedMarkupToTheEndOfTheSkippedElement) {
    XmlParserLimits limits;
    limits.maxDepth = 3;
    // Every "</x>" below but the last stands where it closes nothing.
    std::string input = InStream(
        "<m><x><y t='/>' u=\"a>b\"><e/><e a='>'/><q a='\"/>'></q><!-- </x> - -></x> --><![CDATA[</x>] ]></x> ]]>"
        "<?pi </x>? ></x>?></y></x><after/></m>");
    ParseRun run = FeedWhole(input, limits);
    EXPECT_EQ(run.error, XmlParseError::None);
    EXPECT_EQ(run.stanzas, std::vector<std::string>{"m {x; after}"});
    EXPECT_EQ(FeedBytewise(input, limits), run);

    // A DOCTYPE inside skipped markup still fails the stream, whereas the processing instruction
    // above was passed over.
    EXPECT_EQ(FeedWhole(InStream("<m><x><y><!DOCTYPE y></y></x></m>"), limits).error, XmlParseError::Declaration);
    // A NUL byte inside skipped markup still fails with NulByte.
    EXPECT_EQ(FeedWhole(InStream("<m><x><y>" + Raw("00") + "</y></x></m>"), limits).error, XmlParseError::NulByte);
}

// The stream header cannot be skipped or dropped, so too many attributes on it fail the stream.
TEST(XmlStreamParser, FailsAStreamHeaderWithTooManyAttributes) {
    XmlParserLimits limits;
    limits.maxAttributes = 4;
    EXPECT_EQ(FeedWhole(kStreamHeader, limits).error, XmlParseError::TooManyAttributes);
}

// A tree 200000 elements deep must be read, serialized and freed; limits are raised so that
// neither depth nor size stops it.
TEST(XmlStreamParser, ReadsAndFreesAVeryDeepTreeWithoutRecursion) {
    const int depth = 200000;
    XmlParserLimits limits;
    limits.maxDepth = depth + 10;
    limits.maxStanzaBytes = 64 << 20;
    std::string input(kStreamHeader);
    for (int i = 0; i < depth; ++i)
        input += "<d>";
    for (int i = 0; i < depth; ++i)
        input += "</d>";
    size_t written = 0;
    {
        XmlStreamParser parser(limits);
        parser.SetCallback(2, XmlStreamParser::End,
                           [](XmlNode* e, void* w) { *static_cast<size_t*>(w) = e->Serialize().size(); }, &written);
        EXPECT_EQ(parser.Feed(input), input.size());
        EXPECT_FALSE(parser.Failed());
    }
    // Each d writes "<d>" and "</d>" (7 bytes), except the innermost, which writes 4 as "<d/>": 7
    // × 200000 − 3.
    EXPECT_EQ(written, size_t(depth) * 7 - 3);  // the innermost is written <d/>
    // Left open, the whole tree is freed with the parser.
    XmlStreamParser parser(limits);
    // The header plus every "<d>" and none of the end tags: the whole chain stays open and is
    // freed when the parser goes out of scope at the end of the test.
    parser.Feed(input.substr(0, kStreamHeader.size() + size_t(depth) * 3));
    EXPECT_FALSE(parser.Failed());
}

}  // namespace
