/*
 * Writes small message files, opens them with inimsg and checks what the two readers deliver or
 * which fatal message ends the attempt. Opening a file makes it current, and reads go to the
 * current file through one buffer that has to be reserved first. Damage is made by patching the
 * bytes of a good file, mostly in the variables block at its end or in the pointer array that
 * block locates. The last tests cover the stack of open files, where closing a file and popping it
 * are separate steps.
 */
#include "msgfile/message_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgfile/mcv_writer.h"
#include "support/exit_capture.h"
#include "support/fatal_capture.h"
#include "support/scratch_directory.h"

namespace {

using namespace std::string_literals;

// Each message gets a single text, so the file has one language unless the caller changes the
// contents.
McvContents contents_of(const std::vector<std::string>& texts) {
    McvContents contents;
    for (const std::string& text : texts) contents.messages.push_back({text});
    return contents;
}

// A fatal assertion needs a function returning void and leaves only this helper, so the test
// itself goes on after a failed write.
void write_mcv(const char* name, const McvContents& contents) {
    ASSERT_TRUE(write_mcv_file(name, contents));
}

void write_mcv(const char* name, const std::vector<std::string>& texts) {
    write_mcv(name, contents_of(texts));
}

// Overwrites bytes that must already exist, lowest byte first: 0x7FFF with size 2 becomes FF 7F.
void put_le(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Goes from the highest byte down. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended into the bits above it.
std::uint32_t get_le(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Offsets of the variables block's fields from the end of the file.
constexpr std::size_t language_list_field = 16, length_table_field = 12, pointer_array_field = 8,
                      language_count_field = 4, message_count_field = 2;

struct MessageFileTest : ::testing::Test {
    ScratchDirectory scratch;
};

TEST_F(MessageFileTest, ReadsMessagesAsStoredAndRecordsTheLastOne) {
    // The s suffix keeps the written \0 as part of the text, so "Hello" is stored with six bytes.
    // The upper-case name is opened in lower case below, and the tag repeats the name as it was
    // passed to inimsg.
    write_mcv("TEST.MCV", {"Hello\0"s, "\0"s, "Two\nlines\0"s});
    reserve_message_buffer(2048);
    MessageFile* file = inimsg("test.mcv");
    // Before the first read the message number is -1.
    EXPECT_STREQ(last_message_tag(), "MSG:test.mcv/-1");
    EXPECT_STREQ(read_message(0), "Hello");
    EXPECT_STREQ(read_message(1), "");
    EXPECT_STREQ(read_message(2), "Two\nlines"); // the last message ends at pointer entry M
    EXPECT_STREQ(last_message_tag(), "MSG:test.mcv/2");
    EXPECT_EQ(file->variables.message_count, 3);
    // A file with one language needs no length table; the pointer entries alone bound its
    // messages.
    EXPECT_EQ(file->lengths, nullptr);
    close_message_file(file);
}

TEST_F(MessageFileTest, MessageNumbersOutsideTheFileAreFatal) {
    write_mcv("test.mcv", {"a\0"s, "b\0"s, "c\0"s});
    reserve_message_buffer(100);
    inimsg("test.mcv");
    read_message(1);
    EXPECT_EQ(fatal_message_of([] { read_message(3); }),
              "MESSAGE NUMBER 3 OUT OF RANGE IN test.mcv");
    EXPECT_EQ(fatal_message_of([] { read_message_text(-1); }),
              "MESSAGE NUMBER -1 OUT OF RANGE IN test.mcv");
    // The recorded tag carries 1, the last message read, and not one of the refused numbers.
    EXPECT_NE(read_file("CATASTRO.TXT").find(",MSG:test.mcv/1\r\n"), std::string::npos);
}

TEST_F(MessageFileTest, LongMessagesAreCutWithAnAsterisk) {
    write_mcv("test.mcv", {"ABCDEFGHIJKL\0"s, "ab\ncd\ref\0"s});
    reserve_message_buffer(8);
    inimsg("test.mcv");
    char* text = read_message(0);
    // The 13 stored bytes are cut to the buffer's 8: six characters, the asterisk and the
    // terminator. Comparing all eight bytes checks the terminator as well.
    EXPECT_EQ(std::string(text, 8), "ABCDEF*\0"s);
    // No spare space: the line ends stay single bytes.
    EXPECT_EQ(std::string(read_message_text(1), 8), "ab\ncd\r*\0"s);
}

TEST_F(MessageFileTest, LineEndsBecomeCrLfWhileSpareSpaceLasts) {
    write_mcv("test.mcv", {"a\r\nb\0"s, "a\nb\nc\nd\0"s});
    reserve_message_buffer(10);
    inimsg("test.mcv");
    // A carriage return and a line feed each become a full CR LF, so a stored pair turns into two
    // line ends. The 5 stored bytes grow by 2 and fit in the 10.
    EXPECT_STREQ(read_message_text(0), "a\r\n\r\nb");
    // Length 8, spare space 2: two line ends are doubled, the third stays, and
    // the result fills the buffer exactly before the asterisk goes in.
    EXPECT_EQ(std::string(read_message_text(1), 10), "a\r\nb\r\nc\n*\0"s);
    EXPECT_STREQ(last_message_tag(), "MSG:test.mcv/1");
}

TEST_F(MessageFileTest, EveryDeliveredTextIsTerminated) {
    write_mcv("test.mcv", {"long previous text\0"s, ""s, "no terminator"s, "x"s});
    reserve_message_buffer(100);
    inimsg("test.mcv");
    // Fills the buffer with a longer text first, so that a missing terminator in the next read
    // would let its tail show through.
    read_message(0);
    EXPECT_STREQ(read_message(2), "no terminator");
    read_message(0);
    EXPECT_STREQ(read_message_text(1), ""); // a stored length of 0 delivers an empty text
    EXPECT_STREQ(read_message_text(3), "x");
    // The two readers differ on a stored length of 0: read_message_text delivers an empty text,
    // while read_message ends fatally.
    EXPECT_EQ(fatal_message_of([] { read_message(1); }),
              "CANNOT READ MESSAGE NUMBER 1 (LANGUAGE 0) IN test.mcv");
}

TEST_F(MessageFileTest, SeveralLanguagesYieldLanguageZero) {
    McvContents contents;
    contents.languages = 3;
    // The texts of a message stand in language order, so the first of each row is the one expected
    // back.
    contents.messages = {{"zero\0"s, "null\0"s, "nul\0"s}, {"one\0"s, "eins\0"s, "un\0"s}};
    write_mcv("test.mcv", contents);
    reserve_message_buffer(100);
    MessageFile* file = inimsg("test.mcv");
    ASSERT_NE(file->lengths, nullptr);
    EXPECT_STREQ(read_message(0), "zero");
    EXPECT_STREQ(read_message_text(1), "one");
}

TEST_F(MessageFileTest, LanguagesTimesMessagesMustStayBelow32768) {
    McvContents accepted;
    accepted.languages = 7;
    accepted.messages.assign(4681, {"m\0"s}); // 7 x 4681 = 32767
    // The last message gets a text of its own, so reading it proves that the highest index leads
    // to the right place.
    accepted.messages[4680] = {"last\0"s, "x\0"s};
    write_mcv("ok.mcv", accepted);
    reserve_message_buffer(100);
    inimsg("ok.mcv");
    EXPECT_STREQ(read_message(4680), "last");

    McvContents refused;
    refused.languages = 2;
    // 2 x 16384 = 32768, one more than the largest product accepted above.
    refused.messages.assign(16384, {"m\0"s});
    write_mcv("big.mcv", refused);
    EXPECT_EQ(fatal_message_of([] { inimsg("big.mcv"); }),
              "TOO MANY LANGUAGES (2) & MESSAGES (16384) IN \"big.mcv\"");
}

TEST_F(MessageFileTest, AFileWith32767MessagesWorks) {
    // 32767 is the largest signed 16-bit count. Message 32766 ends at pointer entry 32767, so the
    // array has 32768 entries of 4 bytes, 131072 bytes in all.
    McvContents contents = contents_of(std::vector<std::string>(32767, "m\0"s));
    contents.messages.back() = {"last\0"s};
    write_mcv("many.mcv", contents);
    reserve_message_buffer(100);
    inimsg("many.mcv");
    EXPECT_STREQ(read_message(32766), "last");
    EXPECT_STREQ(read_message(0), "m");
}

// One way to spoil a good file, with the fatal message that opening it must give. The damage is a
// plain function pointer, so the lambdas cannot capture anything.
struct BrokenFile {
    const char* what;
    void (*damage)(std::string& bytes);
    const char* message;
};

TEST_F(MessageFileTest, DamagedTablesAreFatalWhenTheFileIsOpened) {
    // The counts are signed 16-bit values: 0xFFFF is -1 and 0x8000 is -32768, both refused with
    // the variables. 0x7FFF is a valid count, so that case gets as far as the pointer array, which
    // is too short for it.
    const BrokenFile cases[] = {
        {"shorter than 16 bytes", [](std::string& b) { b = "0123456789"; },
         "CANNOT READ \"test.mcv\" VARIABLES"},
        {"negative message count",
         [](std::string& b) { put_le(b, b.size() - message_count_field, 0xFFFF, 2); },
         "CANNOT READ \"test.mcv\" VARIABLES"},
        {"negative language count",
         [](std::string& b) { put_le(b, b.size() - language_count_field, 0x8000, 2); },
         "CANNOT READ \"test.mcv\" VARIABLES"},
        {"language list before the file",
         [](std::string& b) { put_le(b, b.size() - language_list_field, 0xFFFFFFF0u, 4); },
         "CANNOT READ \"test.mcv\" VARIABLES"},
        {"pointer array beyond the end",
         [](std::string& b) { put_le(b, b.size() - pointer_array_field, 0x10000, 4); },
         "CANNOT READ \"test.mcv\" POINTER ARRAY"},
        {"pointer array before the file",
         [](std::string& b) { put_le(b, b.size() - pointer_array_field, 0x80000000u, 4); },
         "CANNOT READ \"test.mcv\" POINTER ARRAY"},
        {"more messages than the pointer array holds",
         [](std::string& b) { put_le(b, b.size() - message_count_field, 0x7FFF, 2); },
         "CANNOT READ \"test.mcv\" POINTER ARRAY"},
        {"length table beyond the end",
         [](std::string& b) {
             // The table matters only with more than one language, so the count is raised to 2
             // before the offset is spoiled. The offset equals the file size, the first position
             // past the end.
             put_le(b, b.size() - language_count_field, 2, 2);
             put_le(b, b.size() - length_table_field, static_cast<std::uint32_t>(b.size()), 4);
         },
         "CANNOT READ \"test.mcv\" LENGTH TABLE"},
    };
    std::string good = mcv_file_bytes(contents_of({"a\0"s, "b\0"s}));
    for (const BrokenFile& c : cases) {
        // Each case damages a fresh copy, so the faults do not add up.
        std::string bytes = good;
        c.damage(bytes);
        write_file("test.mcv", bytes);
        EXPECT_EQ(fatal_message_of([] { inimsg("test.mcv"); }), c.message) << c.what;
    }
}

TEST_F(MessageFileTest, AFileThatCannotBeOpenedIsFatalWithoutATag) {
    EXPECT_EQ(fatal_message_of([] { inimsg("missing.mcv"); }), "CANNOT FIND \"missing.mcv\"");
    EXPECT_EQ(read_file("CATASTRO.TXT").find(",MSG:"), std::string::npos);
    // The first call captured the message and this one captures the exit status, so the failing
    // open is made again.
    EXPECT_EQ(exit_status_of([] { inimsg("missing.mcv"); }), 90);
    EXPECT_STREQ(last_message_tag(), ""); // the half-built descriptor holds no name
}

// The stored length is cut to the buffer first: only the bytes that would be
// read decide whether a message lies outside the file.
TEST_F(MessageFileTest, MessagesWhoseBytesToReadLieOutsideTheFileAreFatal) {
    // Message 0 has 21 bytes with its terminator, more than the 16-byte buffer reserved below. A
    // cut read therefore gives 14 characters, the asterisk and the terminator.
    std::string good = mcv_file_bytes(contents_of({"0123456789ABCDEFGHIJ\0"s, "d\0"s, "e\0"s}));
    const auto near_end = static_cast<std::uint32_t>(good.size() - 10); // 16 bytes do not fit
    const struct {
        const char* what;
        std::uint32_t start, end; // pointer entries 0 and 1
        const char* raw;          // the fatal message, or what read_message gives
        const char* text;         // the same for read_message_text
    } cases[] = {
        {"start beyond the end", 0x7000, 0x7004,
         "CANNOT READ MESSAGE NUMBER 0 (LANGUAGE 0) IN test.mcv",
         "MSG IDX 0 READ ERROR IN test.mcv"},
        {"cut part runs past the end", near_end, 0x7000,
         "CANNOT READ MESSAGE NUMBER 0 (LANGUAGE 0) IN test.mcv",
         "MSG IDX 0 READ ERROR IN test.mcv"},
        {"cut part inside, the rest past the end", 0, 0x7000, "0123456789ABCD*", "0123456789ABCD*"},
        {"start before the file", 0xFFFFFFFEu, 2,
         "CANNOT SEEK MESSAGE NUMBER 0 (LANGUAGE 0) IN test.mcv",
         "CANNOT SEEK MESSAGE NUMBER 0 (LANGUAGE 0) IN test.mcv"},
    };
    // The variables block says where the pointer array starts; entries 0 and 1, the start and end
    // of message 0, are then patched there.
    std::size_t pointers = get_le(good, good.size() - pointer_array_field);
    reserve_message_buffer(16);
    for (const auto& c : cases) {
        std::string bytes = good;
        put_le(bytes, pointers, c.start, 4);
        put_le(bytes, pointers + 4, c.end, 4);
        write_file("test.mcv", bytes);
        MessageFile* file = inimsg("test.mcv");
        // Only the text of the readable case begins with '0'; the fatal messages begin with a
        // letter.
        if (c.raw[0] == '0') { // read, cut
            EXPECT_STREQ(read_message(0), c.raw) << c.what;
            EXPECT_STREQ(read_message_text(0), c.text) << c.what;
        } else {
            EXPECT_EQ(fatal_message_of([] { read_message(0); }), c.raw) << c.what;
            EXPECT_EQ(fatal_message_of([] { read_message_text(0); }), c.text) << c.what;
        }
        // Message 2 lies between entries 2 and 3, which are untouched, so it must still be
        // readable after the failed reads.
        EXPECT_STREQ(read_message(2), "e");
        close_message_file(file);
        // Closing does not take the file off the stack, so it is popped too before the next case
        // opens its own.
        pop_message_file();
    }
}

TEST_F(MessageFileTest, ReadingBeforeTheBufferIsReservedIsFatal) {
    write_mcv("test.mcv", {"a\0"s});
    inimsg("test.mcv");
    // The file is open here; a missing buffer gives the same message as having no open file to
    // read.
    EXPECT_EQ(fatal_message_of([] { read_message(0); }), "INIMSG NOT CALLED");
}

TEST_F(MessageFileTest, TheStackMakesTheFileBelowCurrentAgain) {
    write_mcv("polls.mcv", {"polls 0\0"s, "polls 1\0"s});
    write_mcv("host.mcv", {"host 0\0"s, "host 1\0"s});
    reserve_message_buffer(2048);
    MessageFile* polls = inimsg("polls.mcv");
    // Leaves 1 as the last number of this file. It is kept per file and shows again in the tag
    // once host.mcv is popped.
    read_message(1);
    MessageFile* host = inimsg("host.mcv");
    EXPECT_STREQ(read_message(0), "host 0");
    close_message_file(host);
    // A null pointer is accepted and changes nothing.
    close_message_file(nullptr);
    pop_message_file();
    EXPECT_STREQ(last_message_tag(), "MSG:polls.mcv/1");
    EXPECT_STREQ(read_message(0), "polls 0");
    close_message_file(polls);
    // Closing the current file is enough to make reads fatal, even without a pop.
    EXPECT_EQ(fatal_message_of([] { read_message(0); }), "INIMSG NOT CALLED");
}

TEST_F(MessageFileTest, TheEleventhFileForgetsTheFirst) {
    reserve_message_buffer(100);
    std::vector<MessageFile*> files;
    for (int i = 0; i < 11; ++i) {
        std::string name = "f" + std::to_string(i) + ".mcv";
        write_mcv(name.c_str(), {"file " + std::to_string(i) + '\0'});
        files.push_back(inimsg(name.c_str()));
    }
    // The stack holds ten files, so opening f10 pushed f0 out. Nine pops go from f10 down to f1,
    // and the tenth below leaves nothing current.
    for (int i = 0; i < 9; ++i) pop_message_file();
    EXPECT_STREQ(read_message(0), "file 1");
    pop_message_file();
    EXPECT_EQ(fatal_message_of([] { read_message(0); }), "INIMSG NOT CALLED");
    EXPECT_STREQ(files[0]->name, "f0.mcv"); // still valid for its owner
    // Popping and being pushed out do not close a file, so all eleven are closed here.
    for (MessageFile* file : files) close_message_file(file);
}

} // namespace
