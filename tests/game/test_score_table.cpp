// The score table and its file: reading (number rules, scramble key, the
// missing or broken file), writing and reading back, the untouched tail, the
// qualification test and the insertion rule.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "main.h"
#include "name_entry.h"
#include "platform.h"
#include "platform/child_process.h"
#include "run.h"
#include "score_table.h"
#include "test_hooks.h"

namespace {

using Names = std::array<std::string, 10>;
using Numbers = std::array<std::int64_t, 10>;

std::string entryName(int i) {
    return std::string{'N', static_cast<char>('0' + i)};
}

class ScoreTableTest : public GameTest {
protected:
    static void writeFile(const std::string& bytes) {
        std::ofstream out("sys/80.dat", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string readFile() {
        std::ifstream in("sys/80.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in sys/, to see that a write leaves nothing behind.
    static std::vector<std::string> sysEntries() {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("sys", error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file of the given lines, each ended with CR LF.
    static std::string lines(const std::vector<std::string>& text) {
        std::string out;
        for (const auto& line : text) out += line + "\r\n";
        return out;
    }
    static std::vector<std::string> tenNames() {
        return {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ"};
    }
    // Junk in the table, so that a read that sets nothing shows.
    static void dirtyTable() {
        trovik::scoreListName.fill("junk");
        trovik::scoreListScore.fill(77);
        trovik::scoreListCombo.fill(77);
    }
    static void expectEmptyTable() {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(trovik::scoreListName[i], "") << i;
            EXPECT_EQ(trovik::scoreListScore[i], 0) << i;
            EXPECT_EQ(trovik::scoreListCombo[i], 0) << i;
        }
    }
    static void setTable(const Numbers& scores) {
        for (int i = 0; i < 10; ++i) {
            trovik::scoreListName[i] = entryName(i);
            trovik::scoreListScore[i] = scores[i];
            trovik::scoreListCombo[i] = i;
        }
    }
};

TEST_F(ScoreTableTest, ShippedFileReadsAsTenEntriesBestFirst) {
    trovik::iniScoreLists();
    const Names names = {"TRV", "ACE", "ZAP", "ION", "MAX", "K9@", "ORB", "VEX", "NEO", "AAA"};
    EXPECT_EQ(trovik::scoreListName, names);
    EXPECT_GE(trovik::encryptCode, trovik::encryptCodeMin);
    EXPECT_LE(trovik::encryptCode, trovik::encryptCodeMax);
    EXPECT_EQ(trovik::scoreListScore[0], 50000);
    for (int i = 1; i < 10; ++i) {
        EXPECT_LT(trovik::scoreListScore[i], trovik::scoreListScore[i - 1]);
        EXPECT_LE(trovik::scoreListCombo[i], trovik::scoreListCombo[i - 1]);
        EXPECT_GT(trovik::scoreListScore[i], 0);
    }
}

// Key 1 (line 11 is the factor itself), so each number line reads as itself.
TEST_F(ScoreTableTest, NumberLinesFollowTheTextToNumberRules) {
    std::vector<std::string> file = tenNames();
    file.push_back(std::to_string(trovik::encryptFactor));
    const std::vector<std::pair<std::string, std::int64_t>> numbers = {
        {"  42", 42}, {"-7", -7},  {"12ab", 12}, {"abc", 0}, {"", 0},
        {"$1F", 31},  {"%101", 5}, {"4\r2", 42}, {"+9", 9},  {"$ff", 255},
    };
    for (const auto& n : numbers) file.push_back(n.first);
    for (int i = 0; i < 10; ++i) file.push_back(std::to_string(100 + i));
    writeFile(lines(file));
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::encryptCode, 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(trovik::scoreListScore[i], numbers[i].second) << "\"" << numbers[i].first << "\"";
        EXPECT_EQ(trovik::scoreListCombo[i], 100 + i);
    }
    EXPECT_EQ(trovik::scoreListName[0], "AAA");
}

TEST_F(ScoreTableTest, LinesEndAtLfOrNulAndDropEveryCr) {
    // Name 1 holds a CR in its middle; a NUL splits "BB\0CC" into two lines,
    // so everything after it moves up one line.
    std::string bytes = "A\rA\r\n";
    bytes += std::string("BB\0CC\r\n", 7);
    bytes += lines({"D", "E", "F", "G", "H", "I", "J", std::to_string(2 * trovik::encryptFactor)});
    bytes += lines({"20", "40"});
    writeFile(bytes);
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::scoreListName[0], "AA");
    EXPECT_EQ(trovik::scoreListName[1], "BB");
    EXPECT_EQ(trovik::scoreListName[2], "CC");
    EXPECT_EQ(trovik::scoreListName[9], "J");
    EXPECT_EQ(trovik::encryptCode, 2);
    EXPECT_EQ(trovik::scoreListScore[0], 10);
    EXPECT_EQ(trovik::scoreListScore[1], 20);
    EXPECT_EQ(trovik::scoreListScore[2], 0);  // past the end of the file
}

struct KeyCase {
    const char* what;
    std::string keyLine;
    std::string numberLine;
    std::int64_t key;
    std::int64_t value;
};

TEST_F(ScoreTableTest, KeyLineAndDivisionTruncateTowardZero) {
    const std::int64_t f = trovik::encryptFactor;
    const KeyCase cases[] = {
        {"key 2, 7 / 2", std::to_string(2 * f), "7", 2, 3},
        {"key 2, -7 / 2", std::to_string(2 * f), "-7", 2, -3},
        {"key line not a multiple", std::to_string(3 * f + f - 1), "9", 3, 3},
        {"negative key", std::to_string(-5 * f), "50", -5, -10},
        {"key line read in 32 bits", std::to_string((std::int64_t{1} << 32) + 4 * f), "8", 4, 2},
        {"most negative value, key -1, wraps", std::to_string(-f), "-9223372036854775808", -1,
         std::numeric_limits<std::int64_t>::min()},
        {"key -1 negates", std::to_string(-f), "12", -1, -12},
        {"key line below the factor: key 0", std::to_string(f - 1), "500", 0, 0},
        {"key line empty: key 0", "", "500", 0, 0},
        {"key line text: key 0", "key", "-9223372036854775808", 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> file = tenNames();
        file.push_back(c.keyLine);
        for (int i = 0; i < 20; ++i) file.push_back(c.numberLine);
        writeFile(lines(file));
        dirtyTable();
        trovik::iniScoreLists();
        EXPECT_EQ(trovik::encryptCode, c.key);
        EXPECT_EQ(trovik::scoreListName[9], "JJJ");
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(trovik::scoreListScore[i], c.value);
            EXPECT_EQ(trovik::scoreListCombo[i], c.value);
        }
    }
}

TEST_F(ScoreTableTest, MissingOrUnopenableFileReadsAsAnEmptyTable) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        void (*make)();
    };
    const Case cases[] = {
        {"missing file", [] { fs::remove("sys/80.dat"); }},
        {"missing folder", [] { fs::remove_all("sys"); }},
        {"a folder in the file's place",
         [] {
             fs::remove_all("sys");
             fs::create_directories("sys/80.dat");
         }},
        {"empty file", [] { writeFile(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("sys");
        fs::create_directories("sys");
        fs::copy_file(fs::path(TROVIK_SOURCE_DIR) / "sys" / "80.dat", "sys/80.dat");
        c.make();
        dirtyTable();
        trovik::iniScoreLists();
        expectEmptyTable();
        EXPECT_EQ(trovik::encryptCode, 0);
        // Writing to it neither fails nor makes a file.
        const std::vector<std::string> before = sysEntries();
        trovik::writeScoreList();
        if (std::string(c.what) != "empty file" && std::string(c.what) != "a folder in the file's place") {
            EXPECT_FALSE(fs::exists("sys/80.dat"));
        }
        EXPECT_EQ(sysEntries(), before);
    }
}

TEST_F(ScoreTableTest, FileEndingAfterTheKeyLineReadsZeroScores) {
    std::vector<std::string> file = tenNames();
    file.push_back(std::to_string(9 * trovik::encryptFactor));
    writeFile(lines(file));
    dirtyTable();
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::scoreListName[3], "DDD");
    EXPECT_EQ(trovik::encryptCode, 9);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(trovik::scoreListScore[i], 0);
        EXPECT_EQ(trovik::scoreListCombo[i], 0);
    }
}

TEST_F(ScoreTableTest, WrittenTableReadsBackWithANewKeyEachTime) {
    const Numbers scores = {900000, 5000, 4000, 3000, 2000, 1000, 0, -5, 7, std::int64_t{1} << 40};
    setTable(scores);
    trovik::scoreListName[2] = "";
    trovik::scoreListName[3] = "LONG NAME \xE9";
    const Names names = trovik::scoreListName;
    const Numbers combos = trovik::scoreListCombo;

    std::vector<std::string> keyLines;
    for (int write = 0; write < 3; ++write) {
        writeFile("");  // no old tail after line 31
        trovik::writeScoreList();
        const std::int64_t key = trovik::encryptCode;
        EXPECT_GE(key, trovik::encryptCodeMin);
        EXPECT_LE(key, trovik::encryptCodeMax);

        // 31 CR LF lines: names, key x factor, numbers x key.
        std::istringstream in(readFile());
        std::vector<std::string> got;
        for (std::string line; std::getline(in, line);) {
            ASSERT_FALSE(line.empty());
            ASSERT_EQ(line.back(), '\r');
            got.push_back(line.substr(0, line.size() - 1));
        }
        ASSERT_EQ(got.size(), 31u);
        EXPECT_EQ(got[0], names[0]);
        EXPECT_EQ(got[3], names[3]);
        EXPECT_EQ(got[10], std::to_string(key * trovik::encryptFactor));
        EXPECT_EQ(got[11], std::to_string(scores[0] * key));
        EXPECT_EQ(got[30], std::to_string(combos[9] * key));
        keyLines.push_back(got[10]);

        dirtyTable();
        trovik::iniScoreLists();
        EXPECT_EQ(trovik::encryptCode, key);
        EXPECT_EQ(trovik::scoreListName, names);
        EXPECT_EQ(trovik::scoreListScore, scores);
        EXPECT_EQ(trovik::scoreListCombo, combos);
    }
    EXPECT_FALSE(keyLines[0] == keyLines[1] && keyLines[1] == keyLines[2]);
}

TEST_F(ScoreTableTest, ShorterWriteLeavesTheOldTailUnread) {
    std::vector<std::string> file;
    for (int i = 0; i < 10; ++i) file.push_back(std::string(40, 'x'));
    file.push_back(std::to_string(trovik::encryptFactor));
    for (int i = 0; i < 20; ++i) file.push_back("-1234567890123456");
    file.push_back("TAIL LINE 32");
    const std::string old = lines(file);
    writeFile(old);

    setTable({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    trovik::writeScoreList();
    const std::string now = readFile();
    ASSERT_EQ(now.size(), old.size());  // as if written over in place, not truncated
    std::size_t written = 0;            // just past the 31st line end
    for (int i = 0; i < 31; ++i) written = now.find("\r\n", written) + 2;
    EXPECT_EQ(now.substr(written), old.substr(written));

    const Names names = trovik::scoreListName;
    dirtyTable();
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::scoreListName, names);
    EXPECT_EQ(trovik::scoreListScore, (Numbers{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

// Makes every file write stop after `bytes` bytes while it is alive.
struct WritesCutAfter {
    explicit WritesCutAfter(std::int64_t bytes) { platform_internal::failStreamWritesAfter(bytes); }
    ~WritesCutAfter() { platform_internal::failStreamWritesAfter(-1); }
};

// A full disk or an I/O error can stop a write at any byte: the file then
// still holds the old table whole, and nothing is left beside it.
TEST_F(ScoreTableTest, WriteCutShortAtAnyByteLeavesTheOldFileWhole) {
    // An old content longer than the new one, so that the cut also falls in
    // the old tail that the new file carries after line 31.
    std::vector<std::string> file;
    for (int i = 0; i < 10; ++i) file.push_back("OLD" + std::string(12, static_cast<char>('a' + i)));
    file.push_back(std::to_string(3 * trovik::encryptFactor));
    for (int i = 0; i < 20; ++i) file.push_back(std::to_string(3 * (500 - i)));
    file.push_back("the tail of a longer earlier content");
    const std::string old = lines(file);
    const Names oldNames = {"OLDaaaaaaaaaaaa", "OLDbbbbbbbbbbbb", "OLDcccccccccccc", "OLDdddddddddddd",
                            "OLDeeeeeeeeeeee", "OLDffffffffffff", "OLDgggggggggggg", "OLDhhhhhhhhhhhh",
                            "OLDiiiiiiiiiiii", "OLDjjjjjjjjjjjj"};

    // The whole new file, written once without a cut under a fixed seed, so
    // that every write below draws the same key.
    const Numbers scores = {90, 80, 70, 60, 50, 40, 30, 20, 10, 0};
    setTable(scores);
    writeFile(old);
    SeedRnd(2024);
    trovik::writeScoreList();
    const std::string fresh = readFile();
    ASSERT_GT(fresh.size(), 200u);
    ASSERT_NE(fresh.find("the tail"), std::string::npos);
    const std::vector<std::string> entries = sysEntries();
    ASSERT_EQ(entries, std::vector<std::string>{"80.dat"});

    for (std::size_t cut = 0; cut <= fresh.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFile(old);
        setTable(scores);
        SeedRnd(2024);
        {
            const WritesCutAfter limit(static_cast<std::int64_t>(cut));
            trovik::writeScoreList();
        }
        const bool whole = cut == fresh.size();
        ASSERT_EQ(readFile(), whole ? fresh : old);
        ASSERT_EQ(sysEntries(), entries);
        dirtyTable();
        trovik::iniScoreLists();
        const Names newNames = {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"};
        ASSERT_EQ(trovik::scoreListName, whole ? newNames : oldNames);
        ASSERT_EQ(trovik::scoreListScore[0], whole ? 90 : 500);
    }

    // Through the name entry's insertion: the table in memory takes the run
    // and the game goes on to the score table; the file keeps the old table.
    writeFile(old);
    setTable(scores);
    trovik::score = 65;
    trovik::maxCombo = 7;
    trovik::playerName = "CUT";
    {
        const WritesCutAfter limit(100);
        trovik::checkHighScore();
    }
    EXPECT_EQ(trovik::rank, 3);
    EXPECT_EQ(trovik::scoreListName[3], "CUT");
    EXPECT_EQ(readFile(), old);
    EXPECT_EQ(sysEntries(), entries);
}

// Temporary files that crashed writes left beside the table are never read,
// written into or taken for the table, and the next write removes them.
TEST_F(ScoreTableTest, TemporaryFilesLeftByCrashesAreNeverReadAndGoAtTheNextWrite) {
    std::vector<std::string> leftover = tenNames();
    leftover.push_back(std::to_string(trovik::encryptFactor));
    for (int i = 0; i < 20; ++i) leftover.push_back("999999");
    for (const char* name : {"sys/80.dat.tmp-AbC123", "sys/80.dat.tmp-XXXXXX"}) {
        std::ofstream(name, std::ios::binary) << lines(leftover);
    }
    const std::string shipped = readFile();
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::scoreListName[0], "TRV");
    EXPECT_EQ(trovik::scoreListScore[0], 50000);

    setTable({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    trovik::writeScoreList();
    EXPECT_NE(readFile(), shipped);
    dirtyTable();
    trovik::iniScoreLists();
    EXPECT_EQ(trovik::scoreListName[0], "N0");
    EXPECT_EQ(trovik::scoreListScore[0], 10);
    EXPECT_EQ(sysEntries(), std::vector<std::string>{"80.dat"});
}

// What sys/ holds, with each entry's kind and device, so that a node
// replaced by a regular file or a file left beside it shows.
std::vector<std::string> sysNodes() {
    std::vector<std::string> nodes;
    for (const auto& entry : std::filesystem::directory_iterator("sys")) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        nodes.push_back(entry.path().filename().string() + " mode " + std::to_string(info.st_mode) +
                        " rdev " + std::to_string(info.st_rdev));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// A FIFO or a device as the score file, or a link to one, is no score file:
// the run starts with an empty table instead of waiting for ever on a read,
// and a run entered into the table writes nothing, replaces nothing and
// copies no endless tail. Each case runs in a child bounded in time and in
// what it may write.
TEST_F(ScoreTableTest, FifoOrDeviceAsTheScoreFileIsNeitherWaitedOnNorWritten) {
    struct Case {
        const char* what;
        bool (*make)();  // false: not on this machine (device nodes need root)
    };
    const Case cases[] = {
        {"a FIFO", [] { return ::mkfifo("sys/80.dat", 0666) == 0; }},
        {"a zero device", [] { return ::mknod("sys/80.dat", S_IFCHR | 0666, makedev(1, 5)) == 0; }},
        {"a link to a null device",
         [] {
             return ::mknod("sys/null", S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                    ::symlink("null", "sys/80.dat") == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("sys");
        std::filesystem::create_directory("sys");
        if (!c.make()) {
            std::printf("  %s: cannot be made on this machine; not tried\n", c.what);
            continue;
        }
        const std::vector<std::string> before = sysNodes();
        const std::string failure = child_process::run([&] {
            const rlimit limit{1 << 20, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            dirtyTable();
            startRun();
            if (!frames(2) || trovik::gameState != trovik::statePlay) return 1;
            if (trovik::scoreListName[0] != "" || trovik::scoreListScore[0] != 0) return 2;
            trovik::score = 100;
            trovik::playerName = "NEW";
            trovik::checkHighScore();
            return trovik::rank == 0 && trovik::scoreListName[0] == "NEW" ? 0 : 3;
        });
        EXPECT_EQ(failure, "");
        EXPECT_EQ(sysNodes(), before);
    }
}

// The file-size limit (ulimit -f) at the name entry: the game goes on with
// the run in its table, the file keeps the old table, and nothing is left
// beside it.
TEST_F(ScoreTableTest, FileSizeLimitAtTheNameEntryLeavesTheOldTable) {
    const std::string old = readFile();
    const std::string failure = child_process::run([] {
        std::signal(SIGXFSZ, SIG_DFL);  // as the program starts
        const rlimit limit{64, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
        setTable({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
        trovik::score = 65;
        trovik::maxCombo = 7;
        trovik::playerName = "LIM";
        trovik::checkHighScore();
        return trovik::rank == 4 && trovik::scoreListName[4] == "LIM" ? 0 : 2;
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(readFile(), old);
    EXPECT_EQ(sysEntries(), std::vector<std::string>{"80.dat"});
}

// Scores and combos beyond what the key can carry in 64 bits (hand-edited
// files) are written as the nearest value it can, so the table keeps its
// order; every value that fits comes back exactly.
TEST_F(ScoreTableTest, ValuesTheKeyCannotCarryAreWrittenAsTheNearestItCan) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Numbers values = {kMax, kMax / 1117, 94'000'000'000'000,  50000,       1,
                            0,    -1,          -94'000'000'000'000, kMin / 1117, kMin};
    for (const std::int32_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        setTable(values);
        trovik::scoreListCombo = values;
        SeedRnd(seed);
        trovik::writeScoreList();
        const std::int64_t key = trovik::encryptCode;
        dirtyTable();
        trovik::iniScoreLists();
        ASSERT_EQ(trovik::encryptCode, key);
        for (int i = 0; i < 10; ++i) {
            const std::int64_t expected = std::clamp(values[i], kMin / key, kMax / key);
            EXPECT_EQ(trovik::scoreListScore[i], expected) << i;
            EXPECT_EQ(trovik::scoreListCombo[i], expected) << i;
            if (i > 0) {
                EXPECT_GE(trovik::scoreListScore[i - 1], trovik::scoreListScore[i]) << i;
            }
        }
        // Values of the size a game can reach fit any key.
        for (int i = 3; i <= 6; ++i) EXPECT_EQ(trovik::scoreListScore[i], values[i]) << i;
    }
}

TEST_F(ScoreTableTest, CheckScoreRankQualifiesOnATieWithTheTenth) {
    setTable({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
    trovik::nameEntry = nullptr;
    trovik::gameState = trovik::stateNameEntry;
    trovik::score = 10;
    trovik::checkScoreRank();
    EXPECT_EQ(trovik::gameState, trovik::stateNameEntry);
    ASSERT_NE(trovik::nameEntry, nullptr);
    EXPECT_EQ(trovik::nameEntry->position, 1);
    EXPECT_EQ(trovik::nameEntry->currentLetter, 65);

    // A second qualifying run gets a fresh picker.
    const auto previous = trovik::nameEntry;
    previous->position = 3;
    trovik::checkScoreRank();
    EXPECT_NE(trovik::nameEntry, previous);
    EXPECT_EQ(trovik::nameEntry->position, 1);

    const auto kept = trovik::nameEntry;
    trovik::score = 9;
    trovik::rank = -1;
    const std::string before = readFile();
    trovik::checkScoreRank();
    EXPECT_EQ(trovik::gameState, trovik::stateScoreTable);
    EXPECT_EQ(trovik::nameEntry, kept);
    EXPECT_EQ(trovik::rank, -1);
    EXPECT_EQ(readFile(), before);
}

struct InsertCase {
    const char* what;
    Numbers before;
    std::int64_t score;
    int rank;
    Numbers after;
};

TEST_F(ScoreTableTest, InsertionPlacesTheRunAndWritesTheFile) {
    const InsertCase cases[] = {
        {"all zero, a zero run goes first",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"equal to entry 3 goes above it",
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10},
         70,
         3,
         {100, 90, 80, 70, 70, 60, 50, 40, 30, 20}},
        {"tie with the tenth replaces it",
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10},
         10,
         9,
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {"best of all",
         {100, 90, 80, 70, 60, 50, 40, 30, 20, 10},
         1000,
         0,
         {1000, 100, 90, 80, 70, 60, 50, 40, 30, 20}},
        {"out of order: the lowest index reached",
         {50, 100, 40, 30, 20, 10, 5, 4, 3, 2},
         60,
         0,
         {60, 50, 100, 40, 30, 20, 10, 5, 4, 3}},
        {"negative scores",
         {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10},
         -5,
         4,
         {-1, -2, -3, -4, -5, -5, -6, -7, -8, -9}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        setTable(c.before);
        trovik::score = c.score;
        trovik::maxCombo = 42;
        trovik::playerName = "NEW";
        trovik::rank = -1;
        trovik::checkHighScore();
        ASSERT_EQ(trovik::rank, c.rank);
        EXPECT_EQ(trovik::scoreListScore, c.after);
        EXPECT_EQ(trovik::scoreListName[c.rank], "NEW");
        EXPECT_EQ(trovik::scoreListCombo[c.rank], 42);
        // Entries above stay, entries below moved down together.
        for (int i = 0; i < 10; ++i) {
            if (i == c.rank) continue;
            const int from = i < c.rank ? i : i - 1;
            EXPECT_EQ(trovik::scoreListName[i], entryName(from)) << i;
            EXPECT_EQ(trovik::scoreListCombo[i], from) << i;
        }
        const Names names = trovik::scoreListName;
        dirtyTable();
        trovik::iniScoreLists();
        EXPECT_EQ(trovik::scoreListScore, c.after);
        EXPECT_EQ(trovik::scoreListName, names);
    }
}

TEST_F(ScoreTableTest, InsertionBelowTheTenthChangesAndWritesNothing) {
    const std::string before = readFile();
    setTable({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
    trovik::score = 9;
    trovik::checkHighScore();
    EXPECT_EQ(trovik::rank, 10);
    EXPECT_EQ(trovik::scoreListScore, (Numbers{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
    EXPECT_EQ(trovik::scoreListName[9], "N9");
    EXPECT_EQ(readFile(), before);
}

}  // namespace
