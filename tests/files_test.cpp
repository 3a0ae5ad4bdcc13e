/*
 * Runs the file layer against a real directory and judges it by what is left on disk. Names are
 * looked up without regard to case, wildcards are matched, and a file is replaced in steps: begin,
 * write, then either commit or abandon. Tests use relative names and compare the whole directory
 * listing, so they rely on starting in an empty current directory. Write faults are injected
 * through a process-wide setting, which has to be switched off again after use.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_directory.h"

namespace {

// Directory iteration skips "." and ".." but yields other dot files, so a hidden temporary file
// left behind shows up here. The set makes comparisons independent of the order on disk.
std::set<std::string> directory_entries() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t permissions_of(const char* name) {
    struct stat st;
    ::stat(name, &st);
    // The mask drops the file type bits of st_mode, so a regular file of mode 0600 compares equal
    // to plain 0600.
    return st.st_mode & 07777;
}

struct FilesTest : ::testing::Test {
    ScratchDirectory scratch;
    // The fault setting outlives the fixture object, and a failed ASSERT leaves a test before its
    // own reset. Clearing it here keeps the faults out of later tests.
    ~FilesTest() override { platform::fail_file_writes_after(-1); }
};

TEST_F(FilesTest, NamesResolveToTheFirstEntryThatDiffersOnlyInCase) {
    write_file("QorPolls.MCV", "x");
    write_file("report.txt", "x");
    // "REPORT.TXT" comes before "report.txt" in byte order ('R' is 0x52, 'r' is 0x72), so it wins
    // even when the lower-case name is asked for exactly. A name without a match comes back
    // unchanged.
    write_file("REPORT.TXT", "x");
    std::filesystem::create_directory("Sub");
    write_file("Sub/Inner.Txt", "x");
    struct Case {
        const char* name;
        const char* resolved;
    } cases[] = {
        {"qorpolls.mcv", "QorPolls.MCV"},   {"QORPOLLS.MCV", "QorPolls.MCV"},
        {"Report.Txt", "REPORT.TXT"},       {"report.txt", "REPORT.TXT"},
        {"missing.Txt", "missing.Txt"},     {"qorpolls.mcv2", "qorpolls.mcv2"},
        {"Sub/inner.txt", "Sub/Inner.Txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::resolve_name(c.name), c.resolved) << c.name;
}

// The "t" in a mode translates nothing: a lone line feed gains no carriage return on writing, and
// an existing pair is not reduced on reading.
TEST_F(FilesTest, TextModesKeepTheBytesAndAnyCaseReachesTheFile) {
    std::FILE* out = platform::open_file("Data.TXT", "wt");
    ASSERT_NE(out, nullptr);
    std::fputs("a\nb\r\n", out);
    std::fclose(out);
    EXPECT_EQ(read_file("Data.TXT"), "a\nb\r\n");

    std::FILE* in = platform::open_file("data.txt", "rt");
    ASSERT_NE(in, nullptr);
    char line[16] = {};
    // Reading one byte less than the zeroed buffer holds keeps a NUL at the end for the string
    // comparison.
    std::fread(line, 1, sizeof line - 1, in);
    std::fclose(in);
    EXPECT_STREQ(line, "a\nb\r\n");

    EXPECT_TRUE(platform::delete_file("DATA.txt"));
    EXPECT_FALSE(std::filesystem::exists("Data.TXT"));
    EXPECT_FALSE(platform::delete_file("data.txt"));
}

// A pattern must cover the whole name, and "?" stands for exactly one character, so "bbskrel" and
// "bbskrel.mcv?" both miss "bbskrel.mcv". Hidden files stay unmatched even by their exact name,
// and a directory that does not exist gives false.
TEST_F(FilesTest, WildcardsFindRegularVisibleFilesOnly) {
    write_file("bbskrel.mcv", "x");
    write_file(".hidden.mcv", "x");
    write_file("Report.TXT", "x");
    std::filesystem::create_directory("folder.mcv");
    struct Case {
        const char* pattern;
        bool matches;
    } cases[] = {
        {"bbskrel.mcv", true},   {"BBSKREL.MCV", true}, {"bbs*.mcv", true},
        {"b?skrel.mc?", true},   {"*.txt", true},       {"*", true},
        {"bbskrel.mcv?", false}, {"bbskrel", false},    {".hidden.mcv", false},
        {"*hidden*", false},     {"folder.mcv", false}, {"folder*", false},
        {"nothing*", false},     {"missing/b*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::regular_file_matches(c.pattern), c.matches) << c.pattern;
    }
}

TEST_F(FilesTest, ReplacementKeepsTheSpellingOnDiskAndLeavesNoTemporaryFile) {
    write_file("qorplrpt.txt", "old");
    ::chmod("qorplrpt.txt", 0600);
    // The mode 0600 set above differs from what a new file gets under a common umask, so finding
    // it after the commit shows that it was carried over from the old file.
    platform::Replacement r;
    ASSERT_TRUE(platform::begin_replacement("QORPLRPT.TXT", r));
    EXPECT_EQ(r.target, "qorplrpt.txt");
    // Beginning must not truncate the target: its old text stays readable until the commit.
    EXPECT_EQ(read_file("qorplrpt.txt"), "old");
    ASSERT_TRUE(platform::write_replacement(r, "new text", 8));
    ASSERT_TRUE(platform::commit_replacement(r));
    EXPECT_EQ(directory_entries(), std::set<std::string>{"qorplrpt.txt"});
    EXPECT_EQ(read_file("qorplrpt.txt"), "new text");
    EXPECT_EQ(permissions_of("qorplrpt.txt"), 0600u);
}

TEST_F(FilesTest, NewFilesTakeTheGivenSpellingAndTheUsualPermissions) {
    // A fixed umask makes the expected mode independent of the environment: 0666 without 022 is
    // 0644.
    mode_t old_mask = ::umask(022);
    platform::Replacement r;
    ASSERT_TRUE(platform::begin_replacement("QORPLRPT.SPC", r));
    ASSERT_TRUE(platform::write_replacement(r, "x", 1));
    ASSERT_TRUE(platform::commit_replacement(r));
    ::umask(old_mask);
    EXPECT_EQ(directory_entries(), std::set<std::string>{"QORPLRPT.SPC"});
    EXPECT_EQ(permissions_of("QORPLRPT.SPC"), 0644u);
}

// Operations counted by the fault injection: the writes, then the flush, then
// the close. Whichever fails, the old file stays and nothing else is left.
TEST_F(FilesTest, AFailedWriteOrCloseLeavesTheOldFileUntouched) {
    // With two writes, 0 and 1 fail the first or second write, while 2 and 3 let both pass and
    // fail the flush or the close inside the commit.
    for (int failing = 0; failing < 4; ++failing) {
        write_file("target.txt", "old");
        platform::fail_file_writes_after(failing);
        platform::Replacement r;
        ASSERT_TRUE(platform::begin_replacement("target.txt", r));
        bool written =
            platform::write_replacement(r, "new", 3) && platform::write_replacement(r, " text", 5);
        bool committed = written ? platform::commit_replacement(r) : false;
        // After a failed write the caller has to abandon the replacement. A failed commit cleans
        // up by itself, so it gets no such call.
        if (!written) platform::abandon_replacement(r);
        platform::fail_file_writes_after(-1);
        EXPECT_FALSE(committed) << failing;
        EXPECT_EQ(read_file("target.txt"), "old") << failing;
        EXPECT_EQ(directory_entries(), std::set<std::string>{"target.txt"}) << failing;
    }
}

TEST_F(FilesTest, ARenameThatFailsRemovesTheTemporaryFile) {
    write_file("report.txt", "old");
    platform::Replacement r;
    ASSERT_TRUE(platform::begin_replacement("report.txt", r));
    ASSERT_TRUE(platform::write_replacement(r, "x", 1));
    // The target becomes a directory with contents only after the replacement has begun, so the
    // writes succeed and the rename is the step that fails.
    std::filesystem::remove("report.txt");
    std::filesystem::create_directories("report.txt/inside");
    EXPECT_FALSE(platform::commit_replacement(r));
    EXPECT_EQ(directory_entries(), std::set<std::string>{"report.txt"});
}

TEST_F(FilesTest, ReplacementCannotBeginWhereNoFileCanBeCreated) {
    write_file("plain", "x");
    platform::Replacement r;
    // "plain" is a regular file, so nothing can be created beneath it. The failed begin leaves no
    // stream behind to close.
    EXPECT_FALSE(platform::begin_replacement("plain/report.txt", r));
    EXPECT_EQ(r.file, nullptr);
    EXPECT_EQ(directory_entries(), std::set<std::string>{"plain"});
}

TEST_F(FilesTest, PendingTemporaryFilesAreRemovedOnTheWayOut) {
    write_file("target.txt", "old");
    // Two replacements are open at once, since the cleanup has to cover all pending ones and not
    // just the latest.
    platform::Replacement first, second;
    ASSERT_TRUE(platform::begin_replacement("target.txt", first));
    ASSERT_TRUE(platform::begin_replacement("other.txt", second));
    ASSERT_TRUE(platform::write_replacement(first, "half", 4));
    std::fflush(first.file);
    platform::remove_pending_temporary_files();
    EXPECT_EQ(directory_entries(), std::set<std::string>{"target.txt"});
    EXPECT_EQ(read_file("target.txt"), "old");
    // The cleanup removes names only. Both streams are still open and are closed here.
    std::fclose(first.file);
    std::fclose(second.file);
}

// A file system that makes unnamed files: the new text has no name until the
// commit, so a killed run could leave nothing.
TEST_F(FilesTest, AReplacementUnderWayHasNoNameWhereTheFileSystemAllowsIt) {
    // Support for unnamed files depends on the file system, so it is tried out in the current
    // directory first.
    int probe = ::open(".", O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "no O_TMPFILE on this file system";
    ::close(probe);
    write_file("target.txt", "old");
    platform::Replacement r;
    ASSERT_TRUE(platform::begin_replacement("target.txt", r));
    ASSERT_TRUE(platform::write_replacement(r, "new", 3));
    std::fflush(r.file);
    EXPECT_EQ(directory_entries(), std::set<std::string>{"target.txt"});
    ASSERT_TRUE(platform::commit_replacement(r));
    EXPECT_EQ(directory_entries(), std::set<std::string>{"target.txt"});
    EXPECT_EQ(read_file("target.txt"), "new");
}

// A chain of links from "link0" to "target.txt"; link n points at link n + 1.
void make_link_chain(int links) {
    for (int n = 0; n < links; ++n) {
        // Three links give link0 -> link1 -> link2 -> target.txt; a single link points straight at
        // target.txt.
        std::string next = n + 1 < links ? "link" + std::to_string(n + 1) : "target.txt";
        ASSERT_EQ(::symlink(next.c_str(), ("link" + std::to_string(n)).c_str()), 0);
    }
}

// The kernel follows 40 links in one name and refuses the 41st; so do the
// writers, which follow links themselves.
TEST_F(FilesTest, WritersFollowFortyLinksAndRefuseMore) {
    struct Case {
        int links;
        bool followed;
    } cases[] = {{1, true}, {40, true}, {41, false}};
    for (const Case& c : cases) {
        // Each case needs a fresh directory, because the link names repeat and symlink fails on a
        // name that exists.
        ScratchDirectory inner;
        write_file("target.txt", "old");
        make_link_chain(c.links);
        platform::Replacement r;
        // Cleared so that a value left from an earlier call cannot pass for ELOOP.
        errno = 0;
        bool begun = platform::begin_replacement("link0", r);
        EXPECT_EQ(begun, c.followed) << c.links;
        if (begun) {
            ASSERT_TRUE(platform::write_replacement(r, "new", 3));
            ASSERT_TRUE(platform::commit_replacement(r));
        } else {
            EXPECT_EQ(errno, ELOOP) << c.links;
        }
        // Opened for appending and closed without writing, so the text checked below comes from
        // the replacement alone.
        std::FILE* log = platform::open_file("link0", "ab");
        EXPECT_EQ(log != nullptr, c.followed) << c.links;
        if (log) std::fclose(log);
        EXPECT_EQ(read_file("target.txt"), c.followed ? "new" : "old") << c.links;
        // The commit must replace the file at the end of the chain and leave the first link a
        // link.
        EXPECT_TRUE(std::filesystem::is_symlink("link0")) << c.links;
    }
}

// Another user's link is not followed for writing: a root run would otherwise
// write wherever that user points it. Reading through it stays as it was.
TEST_F(FilesTest, WritersRefuseALinkOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    write_file("secret", "root's");
    ASSERT_EQ(::symlink("secret", "QORPLRPT.TXT"), 0);
    // lchown changes the owner of the link itself; "secret" still belongs to root.
    ASSERT_EQ(::lchown("QORPLRPT.TXT", 65534, 65534), 0);
    platform::Replacement r;
    errno = 0;
    // The lower-case spelling reaches the link through the name lookup, and the refusal holds
    // there too.
    EXPECT_FALSE(platform::begin_replacement("qorplrpt.txt", r));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(platform::open_file("QORPLRPT.TXT", "ab"), nullptr);
    EXPECT_EQ(platform::open_file("QORPLRPT.TXT", "wb"), nullptr);
    EXPECT_EQ(read_file("secret"), "root's");
    EXPECT_EQ(directory_entries(), (std::set<std::string>{"QORPLRPT.TXT", "secret"}));
    std::FILE* in = platform::open_file("QORPLRPT.TXT", "rb");
    EXPECT_NE(in, nullptr);
    if (in) std::fclose(in);

    // root's own link still leads to its file
    ASSERT_EQ(::lchown("QORPLRPT.TXT", 0, 0), 0);
    // Committing without a write leaves an empty file, so the empty "secret" below proves that the
    // link was followed.
    ASSERT_TRUE(platform::begin_replacement("QORPLRPT.TXT", r));
    ASSERT_TRUE(platform::commit_replacement(r));
    EXPECT_EQ(read_file("secret"), "");
}

TEST_F(FilesTest, ErrorTextsNameTheReason) {
    // ENXIO has a wording of its own, while EACCES gets the system's text.
    EXPECT_STREQ(platform::file_error_text(ENXIO), "Not a regular file");
    EXPECT_STREQ(platform::file_error_text(EACCES), std::strerror(EACCES));
}

TEST_F(FilesTest, AbandonedReplacementLeavesNothing) {
    platform::Replacement r;
    ASSERT_TRUE(platform::begin_replacement("new.txt", r));
    ASSERT_TRUE(platform::write_replacement(r, "x", 1));
    platform::abandon_replacement(r);
    // "new.txt" did not exist before, so an empty listing rules out both a temporary file and an
    // empty target.
    EXPECT_TRUE(directory_entries().empty());
}

} // namespace
