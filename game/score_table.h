// The score table of the ten best runs and its scrambled file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace trovik {

inline constexpr int kScoreEntries = 10;

// Index 0 is the best entry; the three arrays always change together.
extern std::array<std::string, kScoreEntries> scoreListName;
extern std::array<std::int64_t, kScoreEntries> scoreListScore;
extern std::array<std::int64_t, kScoreEntries> scoreListCombo;

extern std::int32_t rank;         // the row the current run made, -1 when none
extern std::string playerName;    // the name just entered
extern std::int64_t encryptCode;  // the scramble key

// The scramble: a new key from [encryptCodeMin, encryptCodeMax] at every
// write; the key line holds key x encryptFactor, which must fit 31 bits.
inline constexpr std::int32_t encryptCodeMin = 1117;
inline constexpr std::int32_t encryptCodeMax = 98213;
inline constexpr std::int32_t encryptFactor = 7331;
static_assert(static_cast<std::int64_t>(encryptCodeMax) * encryptFactor < (std::int64_t{1} << 31));
static_assert(encryptCodeMin > 0);

inline constexpr const char* scoreFilePath = "sys/80.dat";

// Start-up: ten empty names, zero scores and combos.
void createScoreLists();
// Run start: the table read from the score file.
void iniScoreLists();
// End of run: name entry when the score reaches the table, else the table.
void checkScoreRank();
// After the name entry: insert the run and write the file.
void checkHighScore();
void writeScoreList();

}  // namespace trovik
