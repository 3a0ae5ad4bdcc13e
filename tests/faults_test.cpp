// What the machine can do to the program: writes that fail half way, reads that
// fail or come up short, message files that lie about their contents, memory
// running out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/catalogue.h"
#include "engine/response_reader.h"
#include "engine/tally.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "outputs/report_writer.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "program/program.h"
#include "support/allocation.h"
#include "support/batch_block_size.h"
#include "support/exit_capture.h"
#include "support/fatal_capture.h"
#include "support/program_lifetime.h"
#include "support/scratch_directory.h"
#include "support/screen_text.h"
#include "support/tally_text.h"
#include "widgets/keyboard.h"

#if defined(__SANITIZE_ADDRESS__)
#define QORP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORP_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Hidden (dot) files: the temporary files of replacements.
bool temporary_file_left() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().front() == '.') return true;
    return false;
}

// Runs body in a child process; its exit status, or 128 + the signal that ended it.
template <typename Body> int status_in_child(Body body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct FaultsTest : ::testing::Test {
    ScratchDirectory scratch;
    ~FaultsTest() override {
        platform::fail_file_writes_after(-1);
        platform::fail_file_reads_after(-1, platform::ReadFault::none);
    }
};

void fill_tally() {
    QuestionnaireTally* tally = find_or_add_questionnaire("FOOD");
    for (int i = 0; i < 300; ++i) {
        AnswerTally* entry =
            find_or_add_answer(tally, i % 20, ("answer " + std::to_string(i)).c_str());
        ++entry->total;
        ++entry->male;
    }
}

// Every write and the close of the report fail in turn: each failure ends in the
// error window with the previous report in place and no temporary file; only a run
// without failures replaces the report.
TEST_F(FaultsTest, AReportWriteFailingAnywhereKeepsThePreviousReport) {
    fill_tally();
    write_file("QORPLRPT.TXT", "previous report");
    int status = 0;
    int writes = 0;
    for (; writes < 100; ++writes) {
        platform::fail_file_writes_after(writes);
        status = exit_status_of(write_report);
        if (status == -1) break;
        EXPECT_EQ(status, 1) << "after " << writes << " writes";
        EXPECT_EQ(read_file("QORPLRPT.TXT"), "previous report") << "after " << writes << " writes";
        platform::remove_pending_temporary_files();
        EXPECT_FALSE(temporary_file_left()) << "after " << writes << " writes";
    }
    ASSERT_EQ(status, -1);
    EXPECT_GE(writes, 2) << "a write and the close can each fail";
    EXPECT_NE(read_file("QORPLRPT.TXT").find("answer 299"), std::string::npos);
}

TEST_F(FaultsTest, ATemplateSaveFailingAnywhereKeepsThePreviousFile) {
    McvContents contents;
    contents.messages.resize(14, {std::string(1, '\0')});
    contents.messages[4][0] = std::string("FOOD", 5);
    write_file("qorpolls.mcv", mcv_file_bytes(contents));
    reserve_message_buffer(2048);
    inimsg("qorpolls.mcv");
    write_file("QORPLRPT.SPC", "FOOD    01 old\r\n");
    load_catalogue();
    std::strcpy(template_field(0, 1), "new pattern*");
    std::strcpy(template_field(0, 20), "last");
    bool saved = false;
    int writes = 0;
    for (; writes < 100 && !saved; ++writes) {
        platform::fail_file_writes_after(writes);
        saved = save_template_file();
        if (saved) break;
        EXPECT_EQ(read_file("QORPLRPT.SPC"), "FOOD    01 old\r\n")
            << "after " << writes << " writes";
        EXPECT_FALSE(temporary_file_left()) << "after " << writes << " writes";
    }
    ASSERT_TRUE(saved);
    EXPECT_GE(writes, 2);
    EXPECT_EQ(read_file("QORPLRPT.SPC"), "FOOD    01 new pattern*\r\nFOOD    20 last\r\n");
}

std::string screen_at_key_read;
void keep_screen() {
    screen_at_key_read = screen_text();
}

// Reads of the responses file fail at every point of a board read in blocks of
// 256 bytes, by the reading thread and the reader both: a read error, a file
// cut short while it is read and a seek that fails each end in the error window
// with the text and status of any unreadable responses file; reads that deliver
// less than they ask for still count the whole file.
TEST_F(FaultsTest, ResponseReadsThatFailEndInTheErrorWindow) {
    ProgramLifetimeMemory kept; // a tally model per run
    BatchBlockSize size(256);
    install_program_hooks(); // failures end in the program's error window
    std::string responses;
    for (int i = 0; i < 300; ++i) {
        char line[100];
        std::snprintf(line, sizeof line, "%-8s%02d USER%-26d M P answer %d\n",
                      i % 3 ? "FOOD" : "PETS", 1 + i % 4, i % 40, i % 7);
        responses += line;
    }
    write_file("qorprsps.txt", responses);
    read_responses();
    const std::string whole = model_text();
    observe_key_reads(keep_screen);
    using platform::ReadFault;
    const struct {
        ReadFault fault;
        bool completes; // whatever read it meets
    } cases[] = {
        {ReadFault::read_error, false},
        {ReadFault::cut, false},
        {ReadFault::seek_error, false},
        {ReadFault::short_reads, true},
    };
    for (const auto& c : cases) {
        int failed = 0;
        for (int reads : {0, 1, 2, 3, 5, 10, 20, 35, 50, 100000}) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(c.fault)) + " after " +
                         std::to_string(reads) + " reads");
            reset_tally_model();
            screen_at_key_read.clear();
            platform::fail_file_reads_after(reads, c.fault);
            const int status = exit_status_of([] { read_responses(); });
            platform::fail_file_reads_after(-1, ReadFault::none);
            if (status == -1) {
                EXPECT_EQ(model_text(), whole);
                continue;
            }
            ++failed;
            EXPECT_FALSE(c.completes);
            EXPECT_EQ(status, exit_error);
            EXPECT_NE(screen_at_key_read.find("Bad qorprsps.txt file!"), std::string::npos)
                << screen_at_key_read;
        }
        // The first read or seek always fails; a read fault far enough on never
        // comes (the board takes fewer reads), the one seek comes only first.
        if (!c.completes) {
            EXPECT_EQ(failed, c.fault == ReadFault::seek_error ? 1 : 9);
        }
    }
    observe_key_reads(nullptr);
}

// A message file of four messages: an empty one (length 0), a name without its NUL,
// a long text without its NUL and one with line ends.
McvContents odd_messages() {
    McvContents contents;
    contents.messages = {{""}, {"Survey"}, {std::string(300, 'x')}, {std::string("a\nb\r\n", 6)}};
    return contents;
}

// A stored length of 0 cannot be read as a message (the fatal report), and reads
// as a text of its own; texts without their NUL are terminated in the buffer.
TEST_F(FaultsTest, MessagesOfLengthZeroAndWithoutTheirNulAreTerminated) {
    write_file("odd.mcv", mcv_file_bytes(odd_messages()));
    reserve_message_buffer(2048);
    inimsg("odd.mcv");
    EXPECT_STREQ(read_message(1), "Survey");
    EXPECT_LT(strnlen(read_message_text(0), 2049), 2049u);
    EXPECT_EQ(read_message(2), std::string(300, 'x'));
    EXPECT_EQ(read_message_text(2), std::string(300, 'x'));
    EXPECT_STREQ(read_message_text(3), "a\r\nb\r\n\r\n");
    EXPECT_EQ(fatal_message_of([] { read_message(0); }),
              "CANNOT READ MESSAGE NUMBER 0 (LANGUAGE 0) IN odd.mcv");
}

// The file cut at every length, and its tables made to point outside it: every
// read ends with the message or in the fatal report, never in a crash.
TEST_F(FaultsTest, TruncatedMessageFilesAndTablesOutsideEndInTheFatalReport) {
    const std::string whole = mcv_file_bytes(odd_messages());
    auto read_all = [] {
        reserve_message_buffer(2048);
        inimsg("cut.mcv");
        for (std::int16_t n = 0; n < 4; ++n) {
            read_message_text(n);
            if (n > 0) read_message(n); // message 0 is empty: no message to read
        }
    };
    for (std::size_t length = 0; length < whole.size(); length += 7) {
        write_file("cut.mcv", whole.substr(0, length));
        std::remove("CATASTRO.TXT");
        // What the cut leaves as variables is arbitrary: any fatal report will do.
        const int status = status_in_child(read_all);
        EXPECT_TRUE(status == 0 || status == 90) << "cut to " << length << ": " << status;
        if (status == 90) {
            EXPECT_NE(last_catastrophe_message(), "") << "cut to " << length;
        }
    }
    // The variables at the end: language list, length table, pointer array, counts.
    struct Case {
        std::size_t offset_from_end;
        std::int32_t value;
        const char* message;
    } cases[] = {
        {8, 1 << 30, "CANNOT READ \"cut.mcv\" POINTER ARRAY"},
        {8, -100, "CANNOT READ \"cut.mcv\" POINTER ARRAY"},
        {16, -5, "CANNOT READ \"cut.mcv\" VARIABLES"},
    };
    for (const Case& c : cases) {
        std::string bytes = whole;
        std::memcpy(bytes.data() + bytes.size() - c.offset_from_end, &c.value, 4);
        write_file("cut.mcv", bytes);
        std::remove("CATASTRO.TXT");
        EXPECT_EQ(status_in_child(read_all), 90) << c.message;
        EXPECT_EQ(last_catastrophe_message(), c.message);
    }
    // A pointer to a message past the end of the file.
    std::string bytes = whole;
    const std::size_t pointers = bytes.size() - 16 - 5 * 4;
    const std::int32_t past_end = 1 << 20;
    std::memcpy(bytes.data() + pointers + 2 * 4, &past_end, 4);
    write_file("cut.mcv", bytes);
    std::remove("CATASTRO.TXT");
    EXPECT_EQ(status_in_child(read_all), 90);
    EXPECT_EQ(last_catastrophe_message().rfind("CANNOT READ MESSAGE NUMBER 1", 0), 0u)
        << last_catastrophe_message();
}

// The address space of the child is limited to what it uses now and a little more.
void limit_address_space(std::size_t extra) {
    std::size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + extra;
    const rlimit bounds{limit, limit};
    ::setrlimit(RLIMIT_AS, &bounds);
}

TEST_F(FaultsTest, MemoryRunningOutInTheTallyEndsInTheErrorWindow) {
#ifdef QORP_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
    EXPECT_EXIT(
        {
            limit_address_space(32 << 20);
            QuestionnaireTally* tally = find_or_add_questionnaire("FOOD");
            for (long i = 0; i < 100'000'000; ++i)
                find_or_add_answer(tally, 0,
                                   ("distinct answer number " + std::to_string(i)).c_str());
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "OUT OF MEMORY ERROR!");
}

TEST_F(FaultsTest, MemoryRunningOutInTheSharedAllocationEndsInTheFatalReport) {
#ifdef QORP_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
    std::remove("CATASTRO.TXT");
    EXPECT_EXIT(
        {
            limit_address_space(16 << 20);
            for (int i = 0; i < 1000; ++i) alloc_or_die(1 << 20);
            std::exit(3);
        },
        ::testing::ExitedWithCode(90), "There is not enough memory to continue.");
    EXPECT_EQ(last_catastrophe_message(), "There is not enough memory to continue.");
}

} // namespace
