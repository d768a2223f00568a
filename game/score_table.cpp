// The score table of the ten best runs and its scrambled file "sys/80.dat".
//
// The file is 31 CR LF lines: ten names, a key line (key x encryptFactor),
// ten scores and ten combos each multiplied by the key. A new key is drawn at
// every write, so the number lines change while the table reads back the
// same. A write replaces the file whole or not at all, and keeps the old
// tail after line 31 of a longer earlier content, where nothing reads it;
// where a new file would lose something (a folder the player cannot write,
// a file of another owner, a file with other names), it goes over the file
// in place, as the platform decides.
//
// A missing or unopenable file, anything but a regular file (a FIFO, a
// device), or a key line that yields 0, reads as a table of empty names and
// zeros: the game keeps running with an empty table, and never waits on the
// file.
//
// Relies on the platform's streams, its text-to-number rules and Rand.
#include "score_table.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "main.h"
#include "name_entry.h"
#include "platform.h"
#include "run.h"

namespace trovik {

std::array<std::string, kScoreEntries> scoreListName;
std::array<std::int64_t, kScoreEntries> scoreListScore;
std::array<std::int64_t, kScoreEntries> scoreListCombo;

std::int32_t rank = -1;
std::string playerName;
std::int64_t encryptCode = 0;

namespace {

void clearTable() {
    scoreListName.fill(std::string());
    scoreListScore.fill(0);
    scoreListCombo.fill(0);
}

// A number line divided by the key, truncating toward zero. Key 0 (a missing
// or broken key line) reads every number as 0; key -1 negates with
// wrap-around, so the most negative value stays itself instead of trapping.
std::int64_t unscramble(std::int64_t value, std::int64_t key) {
    if (key == 0) return 0;
    if (key == -1) return static_cast<std::int64_t>(std::uint64_t{0} - static_cast<std::uint64_t>(value));
    return value / key;
}

// A value the key cannot carry in 64 bits is written as the nearest one it
// can, sign kept: a hand-edited huge score stays on top of the table instead
// of wrapping into nonsense, and every value that fits reads back exactly.
// The key is positive, so the bounds are the 64-bit limits divided by it.
std::int64_t scramble(std::int64_t value, std::int64_t key) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / key;
    const std::int64_t least = std::numeric_limits<std::int64_t>::min() / key;
    return std::clamp(value, least, most) * key;
}

}  // namespace

void createScoreLists() {
    clearTable();
}

void iniScoreLists() {
    const StreamRef file = OpenFile(scoreFilePath, 1, 1);
    if (!file) {
        clearTable();
        encryptCode = 0;
        return;
    }
    for (int i = 0; i < kScoreEntries; ++i) scoreListName[i] = ReadLine(file);
    // The key line is read in 32 bits and divided in 32 bits.
    encryptCode = static_cast<std::int64_t>(ToInt(ReadLine(file)) / encryptFactor);
    for (int i = 0; i < kScoreEntries; ++i)
        scoreListScore[i] = unscramble(ToLong(ReadLine(file)), encryptCode);
    for (int i = 0; i < kScoreEntries; ++i)
        scoreListCombo[i] = unscramble(ToLong(ReadLine(file)), encryptCode);
    CloseStream(file);
}

void checkScoreRank() {
    // A tie with the tenth score is good enough for the table.
    if (score >= scoreListScore[kScoreEntries - 1]) {
        nameEntry = std::make_shared<tNameEntry>();
    } else {
        gameState = stateScoreTable;
    }
}

void checkHighScore() {
    if (score < scoreListScore[kScoreEntries - 1]) {
        rank = kScoreEntries;
        return;
    }
    // All ten are tested, so the new entry lands at the lowest index whose
    // score it reaches, even in a table that is out of order.
    for (int i = kScoreEntries - 1; i >= 0; --i) {
        if (score >= scoreListScore[i]) rank = i;
    }
    for (int i = kScoreEntries - 1; i > rank; --i) {
        scoreListScore[i] = scoreListScore[i - 1];
        scoreListName[i] = scoreListName[i - 1];
        scoreListCombo[i] = scoreListCombo[i - 1];
    }
    scoreListName[rank] = playerName;
    scoreListScore[rank] = score;
    scoreListCombo[rank] = maxCombo;
    writeScoreList();
}

void writeScoreList() {
    // The table goes in whole or not at all: a write cut short (a full disk,
    // a crash) leaves the old file, since every write draws a new key and
    // old numbers under new lines would read as nonsense. A missing file
    // stays missing, anything but a regular file is left alone, and the key
    // is drawn all the same. A failed write (the file-size limit among the
    // causes) goes unreported: the game goes on with the table in memory.
    const StreamRef file = OpenRewrite(scoreFilePath);
    for (int i = 0; i < kScoreEntries; ++i) WriteLine(file, scoreListName[i]);
    encryptCode = static_cast<std::int64_t>(Rand(encryptCodeMin, encryptCodeMax));
    WriteLine(file, std::to_string(encryptCode * encryptFactor));
    for (int i = 0; i < kScoreEntries; ++i)
        WriteLine(file, std::to_string(scramble(scoreListScore[i], encryptCode)));
    for (int i = 0; i < kScoreEntries; ++i)
        WriteLine(file, std::to_string(scramble(scoreListCombo[i], encryptCode)));
    CommitRewrite(file);
}

}  // namespace trovik
