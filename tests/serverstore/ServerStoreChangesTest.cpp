// The change documents: attribute order, command names (the server's own
// "metadded" spelling included), one-based positions, and escaping of every
// text that goes into an attribute.

#include "ServerStoreChanges.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ServerStoreChanges;

// Each case pairs a built element with its exact expected text. Positions given zero-based come
// out one higher: SubAdded with 0 writes subid="1", SubMoved(7, 2, 0, ...) writes subid="3" and
// newsubpos="1", and 0xFFFFFFFF becomes 4294967296, so the sum is taken wider than 32 bits. An
// empty after-group leaves the aftergroup attribute out, and the sub commands are the bare "moved"
// and "deleted".
TEST(ServerStoreChanges, EachBuilderWritesItsAttributesInOrder) {
    struct Case {
        const char* name;
        CYolString element;
        const char* expected;
    } cases[] = {
        {"group added after another", GroupAdded(W("Work"), W("Family")),
         R"(<change groupname="Work" command="groupadded" aftergroup="Family"/>)"},
        {"group added first", GroupAdded(W("Work"), CYolString()), R"(<change groupname="Work" command="groupadded"/>)"},
        {"group renamed", GroupRenamed(W("Old"), W("New")),
         R"(<change oldname="Old" newname="New" command="grouprenamed"/>)"},
        {"group deleted", GroupDeleted(W("Gone")), R"(<change groupname="Gone" command="groupdeleted"/>)"},
        {"meta added", MetaAdded(3221225473u, W("Work"), W("Ann")),
         R"(<change metaid="3221225473" metagroup="Work" metaname="Ann" command="metadded"/>)"},
        {"meta renamed", MetaRenamed(7, W("Anna")), R"(<change metaid="7" newname="Anna" command="metarenamed"/>)"},
        {"meta moved", MetaMoved(7, W("Home")), R"(<change metaid="7" newgroupname="Home" command="metamoved"/>)"},
        {"meta deleted", MetaDeleted(7), R"(<change metaid="7" command="metadeleted"/>)"},
        {"id 0", MetaDeleted(0), R"(<change metaid="0" command="metadeleted"/>)"},
        {"sub added", SubAdded(7, W("Work"), 0, W("12345"), W("Ruv2")),
         R"(<change metaid="7" metagroup="Work" subid="1" subname="12345" protoname="Ruv2" command="subadded"/>)"},
        {"sub moved", SubMoved(7, 2, 0, W("bob@x.org"), W("Jabber1")),
         R"(<change metaid="7" subid="3" newsubpos="1" subname="bob@x.org" protoname="Jabber1" command="moved"/>)"},
        {"sub deleted", SubDeleted(7, 1, W("12345"), W("Ruv")),
         R"(<change metaid="7" subid="2" subname="12345" protoname="Ruv" command="deleted"/>)"},
        {"last position does not wrap", SubDeleted(1, 0xFFFFFFFFu, W("x"), W("Ruv")),
         R"(<change metaid="1" subid="4294967296" subname="x" protoname="Ruv" command="deleted"/>)"},
    };
    // All cases share this one expectation, so the case name is streamed to say which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.element.ToUtf8(), c.expected) << c.name;
}

// Long names: the element is written whole whichever attribute first runs
// past the usual element's room, escaped text included.
TEST(ServerStoreChanges, LongNamesAreWrittenWhole) {
    // The lengths straddle the room of a usual element. The group is length / 3 ampersands, each
    // escaped to five characters: at 300 the 100 ampersands are written as 500 characters. At 1
    // the group and the protocol are empty, and their attributes are still written with empty
    // values.
    for (size_t length : {1u, 180u, 200u, 230u, 240u, 250u, 300u, 5000u}) {
        const std::string sub(length, 's'), proto(length / 2, 'p'), group(length / 3, '&');
        std::string escapedGroup;
        for (size_t i = 0; i < group.size(); ++i)
            escapedGroup += "&amp;";
        // The expected text is put together attribute by attribute in the builder's order, and the
        // length is streamed so a failure shows which length broke.
        EXPECT_EQ(SubAdded(7, W(group.c_str()), 0, W(sub.c_str()), W(proto.c_str())).ToUtf8(),
                  R"(<change metaid="7" metagroup=")" + escapedGroup + R"(" subid="1" subname=")" + sub +
                      R"(" protoname=")" + proto + R"(" command="subadded"/>)")
            << length;
        EXPECT_EQ(MetaAdded(9, W("Work"), W(sub.c_str())).ToUtf8(),
                  R"(<change metaid="9" metagroup="Work" metaname=")" + sub + R"(" command="metadded"/>)")
            << length;
    }
}

// All five XML special characters go to their named entities in every text attribute of an
// element: both names of a rename and all three texts of SubAdded.
TEST(ServerStoreChanges, EveryTextAttributeIsEscapedTheAccountKeyToo) {
    const CYolString nasty = W(R"(a"b&c<d>e'f)");
    const std::string escaped = "a&quot;b&amp;c&lt;d&gt;e&apos;f";
    EXPECT_EQ(GroupRenamed(nasty, nasty).ToUtf8(),
              "<change oldname=\"" + escaped + "\" newname=\"" + escaped + "\" command=\"grouprenamed\"/>");
    EXPECT_EQ(SubAdded(1, nasty, 0, nasty, nasty).ToUtf8(), "<change metaid=\"1\" metagroup=\"" + escaped +
                                                                "\" subid=\"1\" subname=\"" + escaped +
                                                                "\" protoname=\"" + escaped +
                                                                "\" command=\"subadded\"/>");
}

// Tab, line feed and carriage return become numeric references, since an XML parser turns literal
// ones in an attribute value into spaces; other control characters, and U+FFFE and U+FFFF, which
// XML 1.0 allows nowhere, are dropped.
TEST(ServerStoreChanges, AttributeTextKeepsWhitespaceAndDropsWhatXmlCannotHold) {
    struct Case {
        std::u16string in;
        const char* out;
    } cases[] = {
        {u"plain", "plain"},
        {u"Семья", "Семья"},
        {u"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {std::u16string(u"a\0b\x01\x1F" u"c", 6), "abc"},
        {u"x\xFFFEy\xFFFF", "xy"},
    };
    // The text is built with its explicit length so the embedded NUL of the fourth case is kept:
    // six units, a, NUL, b, 0x01, 0x1F, c, of which only a, b and c are written.
    for (const auto& c : cases)
        EXPECT_EQ(EscapeAttribute(CYolString(c.in.data(), static_cast<int>(c.in.size()))).ToUtf8(), c.out);
}

// With no elements the document is empty text, not an empty changes element; elements are joined
// with no separator, and the one-element overload wraps the same way.
TEST(ServerStoreChanges, DocumentsWrapElementsWithNothingBetween) {
    CYolArray<CYolString> elements;
    EXPECT_TRUE(Document(elements).IsEmpty());
    elements.Add(MetaDeleted(1));
    elements.Add(GroupDeleted(W("G")));
    EXPECT_EQ(Document(elements).ToUtf8(),
              R"(<changes><change metaid="1" command="metadeleted"/><change groupname="G" command="groupdeleted"/></changes>)");
    EXPECT_EQ(Document(MetaDeleted(2)).ToUtf8(), R"(<changes><change metaid="2" command="metadeleted"/></changes>)");
}

// The bytes the store sends are the document's UTF-8, written from the
// changes as they were recorded: escaped names, Cyrillic, a character outside
// the basic plane and a lone surrogate read as the text forms' documents do.
TEST(ServerStoreChanges, Utf8DocumentIsTheDocumentInUtf8) {
    auto text = [](const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // An empty change list gives no bytes, matching the empty document.
    EXPECT_TRUE(Utf8Document({}).empty());
    // Six UTF-16 units: the emoji takes a surrogate pair, then a space, the accented letter, a
    // space and the unpaired high surrogate.
    const CYolString unusual(u"\U0001F600 \u00e9 \xD800", 6);
    const Changes changes = {
        Change::MetaAdded(7, W("Семья"), W("Маша \"M\" <m>")),
        Change::SubAdded(7, W("Семья"), 0, W("masha@mail.ru"), W("Zem:alice@mail.ru")),
        Change::GroupRenamed(W("Old"), unusual),
        Change::GroupAdded(W("G\tH"), CYolString()),
    };
    CYolArray<CYolString> elements;
    for (const Change& change : changes)
        elements.Add(Text(change));
    // The expected bytes come from the text path, each recorded change turned into its element by
    // Text and wrapped by Document, so both paths must agree on escaping and encoding.
    EXPECT_EQ(text(Utf8Document(changes)), Document(elements).ToUtf8());
    EXPECT_EQ(text(Utf8Document({Change::MetaDeleted(2)})), Document(MetaDeleted(2)).ToUtf8());
}

// Changes are kept in blocks that grow with the list: thousands of them read
// back in the order they were made, and a list spliced after another follows
// it whole, whether the first held changes or none.
TEST(ServerStoreChanges, ChangesReadBackInTheirOrderAcrossBlocksAndSplices) {
    // Reads back each change's metaId in iteration order, which is what the order checks compare.
    auto numbers = [](const Changes& changes) {
        std::vector<unsigned int> out;
        for (const Change& change : changes)
            out.push_back(change.metaId);
        return out;
    };
    // Builds MetaDeleted changes with ids from `from` to `to` - 1, so each id also records its
    // place in the list.
    auto made = [](unsigned int from, unsigned int to) {
        Changes changes;
        for (unsigned int i = from; i < to; ++i)
            changes.emplace_back(Change::MetaDeleted(i));
        return changes;
    };
    auto range = [](unsigned int from, unsigned int to) {
        std::vector<unsigned int> out;
        for (unsigned int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    };
    // Reading the ten thousand back as 0 to 9999 shows no block was skipped or reordered.
    Changes many = made(0, 10000);
    EXPECT_EQ(many.size(), 10000u);
    EXPECT_EQ(numbers(many), range(0, 10000));

    // 37 spliced, then one emplaced: 10000 + 37 + 1 = 10038, and the emplaced one must land after
    // the spliced tail.
    many.splice_back(made(10000, 10037));
    many.emplace_back(Change::MetaDeleted(10037));
    EXPECT_EQ(many.size(), 10038u);
    EXPECT_EQ(numbers(many), range(0, 10038));

    // A list that never held a change must take the spliced list whole.
    Changes none;
    none.splice_back(made(0, 20));
    EXPECT_EQ(numbers(none), range(0, 20));
    Changes empty;
    // Splicing an empty list changes nothing: the size stays 20.
    none.splice_back(std::move(empty));
    EXPECT_EQ(none.size(), 20u);
    // Moved from, a list is empty and takes new changes from the start.
    Changes taken(std::move(none));
    EXPECT_EQ(taken.size(), 20u);
    EXPECT_TRUE(none.empty());
    none.emplace_back(Change::MetaDeleted(7));
    EXPECT_EQ(numbers(none), std::vector<unsigned int>{7});
    // Move assignment replaces the single change 7 with the 20 taken earlier and leaves the source
    // empty.
    none = std::move(taken);
    EXPECT_EQ(numbers(none), range(0, 20));
    EXPECT_TRUE(taken.empty());
    // After clear, begin equals end, so iterating a cleared list visits nothing.
    none.clear();
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.begin() == none.end());
}
