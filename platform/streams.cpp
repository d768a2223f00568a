// Files and text: byte streams on files, lines of text, and text to numbers.
//
// Features: opening an existing file for reading and writing from its first
// byte without truncating it, lines ended by LF or NUL with CR dropped, lines
// written with CR LF, number reading in decimal, "$" hexadecimal and "%"
// binary that wraps in its width, and rewriting a file whole or not at all:
// the new bytes go to a temporary file beside it, are flushed to the disk,
// and only then take the file's name, so a write cut short (a full disk, an
// I/O error, a crash) leaves the old file as it was.
//
// Dependencies: the C standard library's FILE streams; POSIX files (open,
// write, fsync, rename) for the rewrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

    // A rewrite (OpenRewrite): the bytes written so far wait here, and the
    // file they will replace stays open, so that its tail and its mode are
    // at hand when they are put in its place; -1 when this is no rewrite or
    // it is closed.
    std::string pending;
    int original = -1;
    std::filesystem::path path;

    // Bytes the rewrite may still write before each write fails; negative
    // for no limit (tests cut writes short with FailStreamWritesAfter).
    std::int64_t writeLimit = -1;

    ~Stream() {
        if (file) std::fclose(file);
        if (original >= 0) ::close(original);
    }

    void turnTo(Last next) {
        if (last != Last::kNone && last != next) std::fseek(file, 0, SEEK_CUR);
        last = next;
    }
};

namespace {

// Tests only: the write limit that every rewrite opened from now on starts
// with (headless::FailStreamWritesAfter); negative for none.
std::int64_t newStreamWriteLimit = -1;

// How many of n bytes the rewrite may still write (all of them without a
// limit), taken off what it has left.
std::size_t allowedBytes(Stream& stream, std::size_t n) {
    if (stream.writeLimit < 0) return n;
    const std::size_t allowed = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(stream.writeLimit));
    stream.writeLimit -= static_cast<std::int64_t>(allowed);
    return allowed;
}

// All n bytes to the file, going on after short writes and interruptions;
// false when any of them did not make it.
bool writeAll(Stream& stream, int fd, const char* data, std::size_t n) {
    const std::size_t allowed = allowedBytes(stream, n);
    for (std::size_t done = 0; done < allowed;) {
        const ssize_t wrote = ::write(fd, data + done, allowed - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return allowed == n;
}

// The original's bytes from `from` to its end, appended to the file.
bool copyTail(Stream& stream, int fd, off_t from) {
    char buffer[1 << 16];
    for (off_t at = from;;) {
        const ssize_t got = ::pread(stream.original, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeAll(stream, fd, buffer, static_cast<std::size_t>(got))) return false;
        at += got;
    }
}

// Makes the folder's entries durable, the new name among them. Some file
// systems cannot sync a folder; the file is in place all the same.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the stream's bytes and the original's tail beyond them to a new
// file beside the original, syncs it and renames it over the original.
// Any failure before the rename removes the new file; the original is then
// untouched. A file reached through a link is replaced where the link
// points, so the link stays a link.
bool replaceOriginal(Stream& stream) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target = stream.path;
    if (fs::is_symlink(target, error)) target = fs::canonical(target, error);
    if (error) return false;
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The temporary name never is the file's own, and mkstemp makes a fresh
    // one each time, so one left behind by a crash is never read, written
    // into or taken for the file.
    std::string name = (folder / (target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(stream.original, &info) == 0;
    // The new file keeps the old one's permissions; where the file system
    // has none to set, it keeps its own.
    if (ok) (void)::fchmod(fd, info.st_mode & 07777);
    ok = ok && writeAll(stream, fd, stream.pending.data(), stream.pending.size());
    // Writing over the file in place would leave its longer old content
    // after the new bytes; the new file holds the same.
    ok = ok && copyTail(stream, fd, static_cast<off_t>(stream.pending.size()));
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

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

StreamRef OpenRewrite(const std::string& path) {
    // Opened for reading and writing, as OpenFile opens a file to write over
    // it: a file (or a folder) that could not be written in place is not
    // replaced either.
    const int original = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (original < 0) return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->writeable = true;
    stream->original = original;
    stream->path = path;
    stream->writeLimit = newStreamWriteLimit;
    return stream;
}

bool CommitRewrite(const StreamRef& stream) {
    if (!stream || stream->original < 0) return false;
    const bool replaced = replaceOriginal(*stream);
    CloseStream(stream);
    return replaced;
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
    if (!stream || !stream->writeable) return;
    if (stream->original >= 0) {
        stream->pending.append(text);
        stream->pending.append("\r\n");
        return;
    }
    std::FILE* file = openFile(stream);
    if (!file) return;
    stream->turnTo(Stream::Last::kWrite);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fwrite("\r\n", 1, 2, file);
}

void CloseStream(const StreamRef& stream) {
    if (!stream) return;
    if (stream->file) {
        std::fclose(stream->file);
        stream->file = nullptr;
    }
    // A rewrite closed without CommitRewrite leaves the file as it was.
    if (stream->original >= 0) {
        ::close(stream->original);
        stream->original = -1;
    }
    stream->pending = std::string();
}

std::int32_t ToInt(std::string_view text) {
    return static_cast<std::int32_t>(readNumber<std::uint32_t>(text));
}

std::int64_t ToLong(std::string_view text) {
    return static_cast<std::int64_t>(readNumber<std::uint64_t>(text));
}

namespace headless {

void FailStreamWritesAfter(std::int64_t bytes) {
    newStreamWriteLimit = bytes < 0 ? -1 : bytes;
}

}  // namespace headless
