// WAV writer: RIFF/WAVE with a 16-byte PCM fmt chunk, the data chunk and an
// optional LIST/INFO chunk after it. Little-endian bytes are put together by
// hand so the file is the same on any host.
#include "wav.h"

#include <cstdio>
#include <filesystem>

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xffu));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xffu));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// One INFO sub-chunk: the text with its terminating zero, padded to even size.
void putInfo(std::vector<uint8_t>& out, const char* tag, const std::string& text) {
    putTag(out, tag);
    const uint32_t size = static_cast<uint32_t>(text.size() + 1);
    put32(out, size);
    for (char c : text) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    if (size % 2 != 0) out.push_back(0);
}

}  // namespace

bool writeWav(const std::string& path, int32_t channels, int32_t rate, const std::vector<int16_t>& samples,
              const std::string& name) {
    std::vector<uint8_t> list;
    if (!name.empty()) {
        putTag(list, "INFO");
        putInfo(list, "INAM", name);
        putInfo(list, "ISFT", "trovik make_media");
    }

    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2u;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size()) * 2u;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + list.size() + 8);
    putTag(out, "RIFF");
    put32(out, 0);  // filled in below
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate) * blockAlign);
    put16(out, blockAlign);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataSize);
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    if (!list.empty()) {
        putTag(out, "LIST");
        put32(out, static_cast<uint32_t>(list.size()));
        out.insert(out.end(), list.begin(), list.end());
    }
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>((riffSize >> (8 * i)) & 0xffu);

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}
