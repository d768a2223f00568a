// Text streams on files and the reading of numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform.h"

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
        headless::FailStreamWritesAfter(-1);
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
        headless::FailStreamWritesAfter(cut);
        EXPECT_FALSE(rewrite(path_, {"new", "lines"}));
        EXPECT_EQ(contents(path_), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"table.dat"});
    }
    headless::FailStreamWritesAfter(static_cast<std::int64_t>(fresh.size()));
    EXPECT_TRUE(rewrite(path_, {"new", "lines"}));
    EXPECT_EQ(contents(path_), fresh);
    headless::FailStreamWritesAfter(-1);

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
    EXPECT_EQ(ToLong("%" + std::string(70, '1')), -1);
}

}  // namespace
