// The notes beside the history files: a note that a message is kept proves
// it only while its record is where the note says, outlives the program,
// and goes once forgotten; a torn note is cut off, later ones still read;
// and the notes stay within their bounds, however many come.

#include "CHistoryFile.h"
#include "CHistoryNotes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class HistoryNotesTest : public TempFolderTest {
protected:
    // Appends a message to the history file, noting it under `name` where
    // it goes.
    void Keep(CHistoryNotes& notes, const std::string& name, const std::string& text) {
        CHistoryFile::Message message;
        message.time = 1700000000;
        message.text = text;
        ASSERT_EQ(CHistoryFile::Append(history, "al", "A", message, nullptr, {},
                                       [&](int64_t offset, const Bytes& record) {
                                           return notes.NoteKept(CHistoryNotes::NameOf(history, name), offset, record);
                                       }),
                  CHistoryFile::Ok);
    }
    bool Kept(const CHistoryNotes& notes, const std::string& name) const {
        return notes.Kept(history, CHistoryNotes::NameOf(history, name));
    }
    // The notes as the next start of the program reads them.
    CHistoryNotes& Reopened() {
        later.Open(W(folder + "/"));
        return later;
    }

    const CYolString history = W(PathOf("P_bob_al.yhf"));
    const std::string file = PathOf(CHistoryNotes::kFileName);
    CHistoryNotes notes, later;
    void SetUp() override { notes.Open(W(folder + "/")); }
};

TEST_F(HistoryNotesTest, AKeptNoteOutlivesTheProgramAndHoldsOnlyWhileItsRecordIsThere) {
    Keep(notes, "offline 01", "first");
    Keep(notes, "offline 02", "second");
    EXPECT_TRUE(Kept(notes, "offline 01"));
    EXPECT_FALSE(Kept(notes, "offline 03"));
    EXPECT_FALSE(notes.Kept(W(PathOf("P_bob_other.yhf")), CHistoryNotes::NameOf(history, "offline 01")))
        << "a name is the history file's";

    notes.Forget(CHistoryNotes::NameOf(history, "offline 01"));
    EXPECT_FALSE(Kept(notes, "offline 01"));
    EXPECT_TRUE(Kept(Reopened(), "offline 02"));
    EXPECT_FALSE(Kept(later, "offline 01")) << "forgotten for good";

    // As a crash leaves it between the note and the record: the record is
    // not in the file (or another stands where it was to go).
    std::filesystem::resize_file(history.ToUtf8(), std::filesystem::file_size(history.ToUtf8()) - 1);
    EXPECT_FALSE(Kept(Reopened(), "offline 02"));
}

TEST_F(HistoryNotesTest, ATornNoteIsCutOffAndTheNotesAfterItAreRead) {
    Keep(notes, "one", "first");
    const uintmax_t whole = std::filesystem::file_size(file);
    for (size_t cut = 1; cut < 40; cut += 7) {
        SCOPED_TRACE(cut);
        // A note cut short by a power cut, or its bytes spoilt.
        std::filesystem::resize_file(file, whole);
        {
            std::ofstream torn(file, std::ios::binary | std::ios::app);
            torn << std::string(cut, '\x01');
        }
        CHistoryNotes reopened;
        reopened.Open(W(folder + "/"));
        EXPECT_TRUE(Kept(reopened, "one"));
        const std::string two = "two " + std::to_string(cut);
        Keep(reopened, two, "second");
        EXPECT_TRUE(Kept(Reopened(), two)) << "the note after the torn one";
    }
}

TEST_F(HistoryNotesTest, NotesStayWithinTheirBoundsAndTheFileWithThem) {
    const size_t notesCount = 3 * CHistoryNotes::kMaxKept;
    for (size_t n = 1; n <= notesCount; ++n)
        ASSERT_TRUE(notes.NoteKept(CHistoryNotes::NameOf(history, std::to_string(n)), int64_t(n), {}));
    Keep(notes, "newest", "text");
    EXPECT_TRUE(Kept(notes, "newest"));
    EXPECT_TRUE(Kept(Reopened(), "newest"));
    // A kept note takes 53 bytes: the file holds a few times the notes
    // held, never all that came.
    EXPECT_LT(std::filesystem::file_size(file), 4 * 53 * CHistoryNotes::kMaxKept);
}

TEST_F(HistoryNotesTest, TheOldestKeptNoteGoesBeyondTheBound) {
    Keep(notes, "oldest", "first");
    for (size_t n = 1; n <= CHistoryNotes::kMaxKept; ++n)
        ASSERT_TRUE(notes.NoteKept(CHistoryNotes::NameOf(history, std::to_string(n)), int64_t(n), {}));
    EXPECT_FALSE(Kept(notes, "oldest"));
    EXPECT_FALSE(Kept(Reopened(), "oldest"));
}

}  // namespace
