// The score file fuzzed whole: whatever bytes "sys/80.dat" holds, the game
// reads a table from it, writes that table back and reads it again. Checked
// each time:
//  - the written file is the ten names, the key line and the twenty number
//    lines, each ended by CR LF, followed by the input's bytes beyond them;
//  - the second read gives the same names, the key drawn for the write, and
//    every score and combo as written: the value itself where the key can
//    carry it in 64 bits, else the nearest value it can, sign kept;
//  - nothing but the score file is left in "sys".
// A failed check aborts, which libFuzzer reports with the input.
//
// Each run works in a folder of its own, in memory where the system has one,
// since every write syncs the file to the disk; libFuzzer's own files stay
// where it was started.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "score_table.h"

namespace {

namespace fs = std::filesystem;

fs::path workFolder;   // where each run reads and writes "sys/80.dat"
fs::path startFolder;  // libFuzzer's own, where its files are read and written

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "score file round trip: %s\n", what);
    fs::current_path(startFolder);  // the crash file goes where libFuzzer was started
    std::abort();
}

std::string readScoreFile() {
    std::ifstream in(trovik::scoreFilePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the 31 lines that the write makes end in `bytes`: just past the 31st
// CR LF, since no written line holds a CR or an LF of its own.
std::size_t lineEnd(const std::string& bytes) {
    std::size_t at = 0;
    for (int line = 0; line < 31; ++line) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return std::string::npos;
        at = end + 2;
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string dir = (base / "trovik-fuzz-XXXXXX").string();
    startFolder = fs::current_path();
    check(::mkdtemp(dir.data()) != nullptr, "cannot make a working folder");
    workFolder = dir;
    fs::create_directory(workFolder / "sys");
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(workFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    fs::current_path(workFolder);
    {
        std::ofstream out(trovik::scoreFilePath, std::ios::binary | std::ios::trunc);
        out << input;
    }
    trovik::iniScoreLists();
    const auto names = trovik::scoreListName;
    const auto scores = trovik::scoreListScore;
    const auto combos = trovik::scoreListCombo;

    trovik::writeScoreList();
    const std::int64_t key = trovik::encryptCode;
    const std::string written = readScoreFile();
    const std::size_t end = lineEnd(written);
    check(end != std::string::npos, "fewer than 31 lines written");
    std::size_t at = 0;
    for (const std::string& name : names) {
        check(written.compare(at, name.size() + 2, name + "\r\n") == 0, "a name line differs");
        at += name.size() + 2;
    }
    check(written.size() == std::max(end, input.size()), "the file's length");
    check(written.compare(end, std::string::npos, input, std::min(end, input.size())) == 0,
          "the old bytes after line 31");

    trovik::iniScoreLists();
    check(trovik::encryptCode == key, "the key read back");
    check(trovik::scoreListName == names, "the names read back");
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (int i = 0; i < trovik::kScoreEntries; ++i) {
        check(trovik::scoreListScore[i] == std::clamp(scores[i], kMin / key, kMax / key),
              "a score read back");
        check(trovik::scoreListCombo[i] == std::clamp(combos[i], kMin / key, kMax / key),
              "a combo read back");
    }
    std::error_code error;
    check(std::distance(fs::directory_iterator("sys", error), fs::directory_iterator()) == 1,
          "something beside the score file");
    fs::current_path(startFolder);
    return 0;
}
