// Files and text: byte streams on files, lines of text, and text to numbers.
//
// Features: opening an existing file for reading and writing from its first
// byte without truncating it (the score file is rewritten in place), lines
// ended by LF or NUL with CR dropped, lines written with CR LF, and number
// reading in decimal, "$" hexadecimal and "%" binary that wraps in its width.
//
// Dependencies: the C standard library's FILE streams.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform.h"

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

struct Stream {
    std::FILE* file = nullptr;
    bool readable = false;
    bool writeable = false;
    // A FILE opened for update must be repositioned between a read and a
    // write; this remembers which one came last.
    enum class Last { kNone, kRead, kWrite } last = Last::kNone;

    ~Stream() {
        if (file) std::fclose(file);
    }

    void turnTo(Last next) {
        if (last != Last::kNone && last != next) std::fseek(file, 0, SEEK_CUR);
        last = next;
    }
};

namespace {

std::FILE* openFile(const StreamRef& stream) {
    return stream ? stream->file : nullptr;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Accumulates in the unsigned type of the width, so overflow wraps as it does
// in the width itself without undefined behaviour.
template <class Unsigned>
Unsigned readNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    Unsigned base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    } else if (at < text.size() && text[at] == '%') {
        base = 2;
        ++at;
    }
    Unsigned value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at]);
        if (static_cast<Unsigned>(digit) >= base) break;
        value = value * base + static_cast<Unsigned>(digit);
    }
    return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

StreamRef OpenFile(const std::string& path, int readable, int writeable) {
    if (!readable && !writeable) return nullptr;
    // A folder opens for reading on some systems; it is no file to read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return nullptr;
    // "r+b" writes over the file from its start and keeps what lies beyond.
    std::FILE* file = std::fopen(path.c_str(), writeable ? "r+b" : "rb");
    if (!file) return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->file = file;
    stream->readable = readable != 0;
    stream->writeable = writeable != 0;
    return stream;
}

std::string ReadLine(const StreamRef& stream) {
    std::string line;
    std::FILE* file = openFile(stream);
    if (!file || !stream->readable) return line;
    stream->turnTo(Stream::Last::kRead);
    for (int c; (c = std::getc(file)) != EOF && c != '\n' && c != '\0';) {
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

bool Eof(const StreamRef& stream) {
    std::FILE* file = openFile(stream);
    if (!file || !stream->readable) return true;
    stream->turnTo(Stream::Last::kRead);
    const int c = std::getc(file);
    if (c == EOF) return true;
    std::ungetc(c, file);
    return false;
}

void WriteLine(const StreamRef& stream, std::string_view text) {
    std::FILE* file = openFile(stream);
    if (!file || !stream->writeable) return;
    stream->turnTo(Stream::Last::kWrite);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fwrite("\r\n", 1, 2, file);
}

void CloseStream(const StreamRef& stream) {
    if (!stream || !stream->file) return;
    std::fclose(stream->file);
    stream->file = nullptr;
}

std::int32_t ToInt(std::string_view text) {
    return static_cast<std::int32_t>(readNumber<std::uint32_t>(text));
}

std::int64_t ToLong(std::string_view text) {
    return static_cast<std::int64_t>(readNumber<std::uint64_t>(text));
}
