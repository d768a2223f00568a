// Text streams on files and the reading of numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform.h"
#include "test_hooks.h"

namespace {

namespace fs = std::filesystem;

class StreamsFile : public testing::Test {
protected:
    void SetUp() override {
        path_ =
            (fs::temp_directory_path() /
             ("trovik_streams_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
    }
    void TearDown() override { fs::remove(path_); }

    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string path_;
};

TEST_F(StreamsFile, ReadLineSplitsOnLfAndNulAndDropsCr) {
    constexpr char kBytes[] = "name\r\nA\rB\r\n\r\nx\0y\n\xE9\xFF\n  42";
    write(std::string(kBytes, sizeof kBytes - 1));
    const StreamRef stream = OpenFile(path_, 1, 1);
    ASSERT_TRUE(stream);
    for (const std::string expected : {"name", "AB", "", "x", "y", "\xE9\xFF"}) {
        EXPECT_FALSE(Eof(stream));
        EXPECT_EQ(ReadLine(stream), expected);
    }
    EXPECT_EQ(ReadLine(stream), "  42");  // the last line needs no LF
    EXPECT_TRUE(Eof(stream));
    EXPECT_EQ(ReadLine(stream), "");
    EXPECT_EQ(ReadLine(stream), "");
    CloseStream(stream);
    EXPECT_EQ(ReadLine(stream), "");  // a closed stream reads nothing
}

TEST_F(StreamsFile, WriteOverwritesFromTheStartAndKeepsTheOldTail) {
    write("0123456789\r\nold tail\r\n");
    StreamRef stream = OpenFile(path_, 1, 1);
    ASSERT_TRUE(stream);
    WriteLine(stream, "abc");
    WriteLine(stream, "");
    CloseStream(stream);
    EXPECT_EQ(contents(), "abc\r\n\r\n789\r\nold tail\r\n");

    // Reading, then writing on the same stream, writes where reading stopped.
    stream = OpenFile(path_, 1, 1);
    EXPECT_EQ(ReadLine(stream), "abc");
    WriteLine(stream, "Z");
    EXPECT_EQ(ReadLine(stream), "89");
    CloseStream(stream);
    EXPECT_EQ(contents(), "abc\r\nZ\r\n89\r\nold tail\r\n");
}

TEST_F(StreamsFile, MissingFileGivesNullAndEveryOperationOnNullIsHarmless) {
    EXPECT_FALSE(OpenFile(path_ + "_missing", 1, 1));
    EXPECT_FALSE(OpenFile(fs::temp_directory_path().string(), 1, 1));  // a folder
    EXPECT_FALSE(fs::exists(path_ + "_missing"));                      // never created
    const StreamRef none;
    EXPECT_EQ(ReadLine(none), "");
    EXPECT_TRUE(Eof(none));
    WriteLine(none, "ignored");
    CloseStream(none);
}

// Rewriting a file whole or not at all, in a folder of its own so that
// anything left beside the file shows.
class StreamsRewrite : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("trovik_rewrite_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "table.dat").string();
    }
    void TearDown() override {
        platform_internal::failStreamWritesAfter(-1);
        fs::remove_all(dir_);
    }

    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the lines through a rewrite of `path`, then commits it.
    static bool rewrite(const std::string& path, std::initializer_list<std::string_view> lines) {
        const StreamRef stream = OpenRewrite(path);
        for (const std::string_view line : lines) WriteLine(stream, line);
        return CommitRewrite(stream);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(StreamsRewrite, CommitPutsTheLinesAndTheOldTailInTheFilesPlace) {
    write(path_, "0123456789\r\nold tail\r\n");
    const StreamRef stream = OpenRewrite(path_);
    ASSERT_TRUE(stream);
    WriteLine(stream, "abc");
    WriteLine(stream, "");
    EXPECT_EQ(contents(path_), "0123456789\r\nold tail\r\n");  // nothing changes before the commit
    EXPECT_EQ(ReadLine(stream), "");                           // a rewrite is not read
    EXPECT_TRUE(CommitRewrite(stream));
    EXPECT_EQ(contents(path_), "abc\r\n\r\n789\r\nold tail\r\n");
    EXPECT_FALSE(CommitRewrite(stream));  // once only

    // A new content longer than the old one leaves no tail.
    EXPECT_TRUE(rewrite(path_, {"a line longer than all the old content"}));
    EXPECT_EQ(contents(path_), "a line longer than all the old content\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"table.dat"});
}

TEST_F(StreamsRewrite, FileKeepsItsPermissionsAndALinkStaysALink) {
    write(dir_ / "real.dat", "old\r\n");
    fs::permissions(dir_ / "real.dat",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.dat", path_);
    EXPECT_TRUE(rewrite(path_, {"new"}));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(contents(dir_ / "real.dat"), "new\r\n");
    EXPECT_EQ(fs::status(dir_ / "real.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), (std::vector<std::string>{"real.dat", "table.dat"}));
}

TEST_F(StreamsRewrite, AFailedOrDroppedRewriteLeavesTheFileAsItWas) {
    const std::string old = "first old line\r\nsecond old line\r\nthird old line\r\n";
    write(path_, old);
    // Cut in the new lines, at their end, in the old tail, and one byte short.
    const std::string fresh = "new\r\nlines\r\n" + old.substr(12);
    for (const std::int64_t cut : std::initializer_list<std::int64_t>{
             0, 1, 5, 12, 20, 40, static_cast<std::int64_t>(fresh.size()) - 1}) {
        SCOPED_TRACE(cut);
        platform_internal::failStreamWritesAfter(cut);
        EXPECT_FALSE(rewrite(path_, {"new", "lines"}));
        EXPECT_EQ(contents(path_), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"table.dat"});
    }
    platform_internal::failStreamWritesAfter(static_cast<std::int64_t>(fresh.size()));
    EXPECT_TRUE(rewrite(path_, {"new", "lines"}));
    EXPECT_EQ(contents(path_), fresh);
    platform_internal::failStreamWritesAfter(-1);

    // Closed without a commit, nothing is written.
    write(path_, old);
    const StreamRef dropped = OpenRewrite(path_);
    WriteLine(dropped, "never");
    CloseStream(dropped);
    EXPECT_FALSE(CommitRewrite(dropped));
    EXPECT_EQ(contents(path_), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"table.dat"});
}

TEST_F(StreamsRewrite, MissingFileOrFolderIsNeitherOpenedNorMade) {
    EXPECT_FALSE(OpenRewrite(path_));
    EXPECT_FALSE(OpenRewrite(dir_.string()));
    EXPECT_FALSE(OpenRewrite((dir_ / "no folder" / "table.dat").string()));
    EXPECT_FALSE(rewrite(path_, {"ignored"}));
    EXPECT_TRUE(entries().empty());
}

// What the folder holds, with each entry's kind, device and inode, so that a
// node replaced or a file left behind shows.
std::vector<std::string> folderState(const fs::path& dir) {
    std::vector<std::string> state;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        state.push_back(entry.path().filename().string() + " mode " + std::to_string(info.st_mode) +
                        " rdev " + std::to_string(info.st_rdev) + " inode " + std::to_string(info.st_ino));
    }
    std::sort(state.begin(), state.end());
    return state;
}

bool makeDevice(const fs::path& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;  // 1,3 null; 1,5 zero
}

// Nothing but a regular file is read or written as the file, and nothing
// waits on it: a FIFO would block the read for ever, a zero device would
// feed the old tail without end, and a device reached through a link would
// be replaced by a regular file. Each case runs in a child bounded in time
// and in the size of what it may write.
TEST_F(StreamsRewrite, OnlyARegularFileIsOpenedAndNothingWaitsOnIt) {
    struct Case {
        const char* what;
        bool (*make)(const fs::path& dir, const fs::path& path);  // false: not on this machine
    };
    const Case cases[] = {
        {"a folder", [](const fs::path&, const fs::path& path) { return fs::create_directory(path); }},
        {"a FIFO", [](const fs::path&, const fs::path& path) { return ::mkfifo(path.c_str(), 0666) == 0; }},
        {"a link to a FIFO",
         [](const fs::path& dir, const fs::path& path) {
             return ::mkfifo((dir / "fifo").c_str(), 0666) == 0 && ::symlink("fifo", path.c_str()) == 0;
         }},
        {"a socket",
         [](const fs::path&, const fs::path& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (path.string().size() >= sizeof address.sun_path) return false;
             std::strcpy(address.sun_path, path.c_str());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         }},
        {"a null device", [](const fs::path&, const fs::path& path) { return makeDevice(path, 3); }},
        {"a zero device", [](const fs::path&, const fs::path& path) { return makeDevice(path, 5); }},
        {"a link to a zero device",
         [](const fs::path& dir, const fs::path& path) {
             return makeDevice(dir / "zero", 5) && ::symlink("zero", path.c_str()) == 0;
         }},
        {"a link to a null device",
         [](const fs::path& dir, const fs::path& path) {
             return makeDevice(dir / "null", 3) && ::symlink("null", path.c_str()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (!c.make(dir_, path_)) {
            std::printf("  %s: cannot be made on this machine; not tried\n", c.what);
            continue;
        }
        const std::vector<std::string> before = folderState(dir_);
        const std::string failure = child_process::run([&] {
            const rlimit limit{1 << 20, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const StreamRef read = OpenFile(path_, 1, 1);
            if (read) return ReadLine(read).empty() ? 1 : 2;
            if (OpenFile(path_, 1, 0)) return 3;
            return rewrite(path_, {"new", "lines"}) ? 4 : 0;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(folderState(dir_), before);
    }
}

// Where a new file renamed over the old one would lose something, the lines
// go over the file in place: its old tail stays, and it stays the very file
// it was, with its owner, group, permissions, access list and every name.
TEST_F(StreamsRewrite, WrittenInPlaceWhereANewFileWouldLoseSomething) {
    const child_process::User user = child_process::ordinaryUser();
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<bool()> arrange;  // false: not on this machine
        bool byOrdinaryUser;            // written by the ordinary user, not the test's own
    };
    const fs::path other = dir_ / "other name.dat";
    const Case cases[] = {
        {"a second name for the file (a hard link)",
         [&] { return ::link(path_.c_str(), other.c_str()) == 0; }, false},
        // A shared install: the file writable by the players' group, its
        // folder by no player.
        {"a folder that takes no new file",
         [&] {
             return ::chown(path_.c_str(), static_cast<uid_t>(-1), user.gid) == 0 &&
                    ::chmod(path_.c_str(), 0664) == 0 && ::chmod(dir_.c_str(), 0555) == 0;
         },
         true},
        // A run under sudo writing a player's file.
        {"a file of another user", [&] { return root && ::chown(path_.c_str(), user.uid, user.gid) == 0; },
         false},
        {"a file with an access list",
         [&] {
             // A POSIX access list (version 2): owner rw, the ordinary user
             // rw, group r, mask rw, others r.
             const std::uint32_t any = 0xFFFFFFFF;
             const std::uint16_t tags[] = {0x01, 0x02, 0x04, 0x10, 0x20};
             const std::uint16_t perms[] = {6, 6, 4, 6, 4};
             const std::uint32_t ids[] = {any, user.uid, any, any, any};
             std::string list(4, '\0');
             list[0] = 2;
             for (int i = 0; i < 5; ++i) {
                 list.append(reinterpret_cast<const char*>(&tags[i]), 2);
                 list.append(reinterpret_cast<const char*>(&perms[i]), 2);
                 list.append(reinterpret_cast<const char*>(&ids[i]), 4);
             }
             return ::setxattr(path_.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
         },
         false},
    };
    const std::string old = "first old line\r\nsecond old line\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write(path_, old);
        if (!c.arrange()) {
            std::printf("  %s: cannot be arranged on this machine; not tried\n", c.what);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(path_.c_str(), &before), 0);
        const std::vector<std::string> entries = folderState(dir_);
        const std::string failure = child_process::run([&] {
            if (c.byOrdinaryUser && !child_process::becomeOrdinaryUser()) return 1;
            return rewrite(path_, {"new"}) ? 0 : 2;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(contents(path_), "new\r\n" + old.substr(5));
        struct stat after {};
        ASSERT_EQ(::stat(path_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(folderState(dir_), entries);  // nothing left beside it
    }
    fs::permissions(dir_, fs::perms::owner_all);
}

// Written in place, the part past the old end goes first: a full disk stops
// the write before the old bytes are touched, and the file is cut back to
// its old length.
TEST_F(StreamsRewrite, WrittenInPlaceAFullDiskLeavesTheFileAsItWas) {
    const std::string old = "old bytes\r\n";
    const std::string fresh = "new lines, longer\r\nthan the old ones\r\n";
    const std::size_t growth = fresh.size() - old.size();
    for (std::size_t cut = 0; cut < growth; ++cut) {
        SCOPED_TRACE(cut);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write(path_, old);
        fs::create_hard_link(path_, dir_ / "second name");
        platform_internal::failStreamWritesAfter(static_cast<std::int64_t>(cut));
        EXPECT_FALSE(rewrite(path_, {"new lines, longer", "than the old ones"}));
        EXPECT_EQ(contents(path_), old);
    }
    platform_internal::failStreamWritesAfter(static_cast<std::int64_t>(fresh.size()));
    EXPECT_TRUE(rewrite(path_, {"new lines, longer", "than the old ones"}));
    EXPECT_EQ(contents(dir_ / "second name"), fresh);
}

// The file-size limit (ulimit -f) fails the write like any other failure:
// the program goes on (its signal would end it), the file stays as it was
// and nothing is left beside it, whether the file is replaced whole or
// written in place.
TEST_F(StreamsRewrite, FileSizeLimitFailsTheWriteAndLeavesTheFile) {
    const std::string old(100, 'o');
    const std::string line(300, 'n');
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced whole");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write(path_, old);
        if (inPlace) fs::create_hard_link(path_, dir_ / "second name");
        const std::vector<std::string> entries = folderState(dir_);
        const std::string failure = child_process::run([&] {
            std::signal(SIGXFSZ, SIG_DFL);  // as a program starts
            const rlimit limit{200, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
            return rewrite(path_, {line}) ? 2 : 0;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(contents(path_), old);
        EXPECT_EQ(folderState(dir_), entries);
    }
}

// The old tail that a rewrite keeps is what the file held when it was
// opened: a file that grows meanwhile cannot make it longer.
TEST_F(StreamsRewrite, OldTailEndsWhereTheFileEndedWhenOpened) {
    write(path_, "0123456789\r\n");
    const StreamRef stream = OpenRewrite(path_);
    ASSERT_TRUE(stream);
    std::ofstream(path_, std::ios::binary | std::ios::app) << std::string(64, 'x');
    WriteLine(stream, "ab");
    EXPECT_TRUE(CommitRewrite(stream));
    EXPECT_EQ(contents(path_), "ab\r\n456789\r\n");
}

// Temporary files that crashed rewrites left are removed by the next
// rewrite; one that a rewrite in progress holds (its lock taken) stays, and
// so does everything not named as a temporary of this file.
TEST_F(StreamsRewrite, TemporariesLeftByCrashesAreRemovedButNotOneBeingWritten) {
    write(path_, "old\r\n");
    for (const char* name : {"table.dat.tmp-AbC123", "table.dat.tmp-XXXXXX", "table.dat.tmp-busy01",
                             "table.dat.tmp-1234567", "table.dat.tmp-", "other.dat.tmp-AbC123"}) {
        write(dir_ / name, "left\r\n");
    }
    ASSERT_EQ(::mkfifo((dir_ / "table.dat.tmp-fifo01").c_str(), 0600), 0);
    const int busy = ::open((dir_ / "table.dat.tmp-busy01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    EXPECT_TRUE(rewrite(path_, {"new"}));
    EXPECT_EQ(contents(path_), "new\r\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"other.dat.tmp-AbC123", "table.dat", "table.dat.tmp-",
                                                   "table.dat.tmp-1234567", "table.dat.tmp-busy01",
                                                   "table.dat.tmp-fifo01"}));
    EXPECT_EQ(contents(dir_ / "table.dat.tmp-busy01"), "left\r\n");

    // Once its writer is gone, it goes too.
    ::close(busy);
    EXPECT_TRUE(rewrite(path_, {"newer"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"other.dat.tmp-AbC123", "table.dat", "table.dat.tmp-",
                                                   "table.dat.tmp-1234567", "table.dat.tmp-fifo01"}));
}

TEST(StreamsNumber, ReadsSignBaseAndDigitsUpToTheFirstOther) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"  42", 42},    {"-7", -7},  {"12abc", 12}, {"abc", 0},    {"", 0},      {"$1F", 31},
        {"$1f", 31},     {"%101", 5}, {"+5", 5},     {"-$10", -16}, {"%1021", 2}, {"$G1", 0},
        {"\t\r\n 9", 9}, {"- 7", 0},  {"--7", 0},    {"7 8", 7},    {"-", 0},     {"$", 0},
        {"0042", 42},    {"-0", 0},   {"1e5", 1},    {"+-3", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToInt(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ToLong(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StreamsNumber, WrapsAroundInItsWidth) {
    constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(ToInt("2147483647"), 2147483647);
    EXPECT_EQ(ToInt("2147483648"), kMin32);
    EXPECT_EQ(ToInt("-2147483648"), kMin32);
    EXPECT_EQ(ToInt("4294967297"), 1);
    EXPECT_EQ(ToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(ToInt("-$80000000"), kMin32);
    EXPECT_EQ(ToInt("99999999999"), static_cast<std::int32_t>(99999999999 % 4294967296));
    EXPECT_EQ(ToLong("$FFFFFFFF"), 4294967295);
    EXPECT_EQ(ToLong("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ToLong("9223372036854775808"), kMin64);
    EXPECT_EQ(ToLong("-9223372036854775808"), kMin64);
    EXPECT_EQ(ToLong("18446744073709551617"), 1);
    EXPECT_EQ(ToLong("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(ToLong(std::string("%").append(70, '1')), -1);
}

}  // namespace
