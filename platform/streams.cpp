// Files and text: byte streams on files, lines of text, and text to numbers.
//
// Features: opening an existing regular file for reading and writing from
// its first byte without truncating it, lines ended by LF or NUL with CR
// dropped, lines written with CR LF, number reading in decimal, "$"
// hexadecimal and "%" binary that wraps in its width, and rewriting a file
// whole or not at all.
//
// Only a regular file (links followed) is ever opened: a folder, FIFO,
// socket or device is not a file to read or write, and opening some of them
// waits or does things of its own. Nothing here waits on a file.
//
// A rewrite puts the new bytes in a temporary file beside the file, syncs
// it and renames it over the file, so that a write cut short (a full disk,
// an I/O error, a crash, the file-size limit) leaves the old file as it was.
// Where the rename would lose something, the bytes are written over the
// file in place instead: when the folder cannot take a new file, when a new
// file would not keep the old one's owner, group, permissions or access
// list, and when the file has other names (hard links) that would keep the
// old bytes. Each temporary file is locked while it is written, so a later
// rewrite tells the ones a crash left (which it removes) from one that a
// write in progress holds.
//
// Dependencies: the C standard library's FILE streams; POSIX files (open,
// pwrite, fsync, rename, flock, directory listing) and the file-size limit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform.h"
#include "test_hooks.h"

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
    // file they will replace stays open, so that its tail, its owner and its
    // permissions are at hand when they are put in its place; -1 when this
    // is no rewrite or it is closed.
    std::string pending;
    int original = -1;
    std::string path;
    // The file's length when it was opened: all of the old tail there is to
    // keep, however the file grows meanwhile.
    off_t openedSize = 0;

    // Bytes the rewrite may still write before each write fails; negative
    // for no limit (tests cut writes short with failStreamWritesAfter).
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

// The write limit that every rewrite opened from now on starts with, which
// only tests set (failStreamWritesAfter); negative for none.
std::int64_t newStreamWriteLimit = -1;

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

// A write past the file-size limit (ulimit -f) would otherwise end the
// program by its signal; ignored, the write fails instead, like any other.
// Set at every opening for writing, whatever has changed it since.
void ignoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file at `path` (links followed), opened with `access` only if it is a
// regular file; -1 otherwise. What it is, is looked at before it is opened,
// since opening a device or a FIFO can wait or act, and again on what was
// opened, in case the name changed hands in between.
int openRegular(const std::string& path, int access, struct stat& info) {
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A regular file never makes anyone wait; the flag has done its part.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// How many of n bytes the rewrite may still write (all of them without a
// limit), taken off what it has left.
std::size_t allowedBytes(Stream& stream, std::size_t n) {
    if (stream.writeLimit < 0) return n;
    const std::size_t allowed = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(stream.writeLimit));
    stream.writeLimit -= static_cast<std::int64_t>(allowed);
    return allowed;
}

// All n bytes to the file at `at`, going on after short writes and
// interruptions; false when any of them did not make it.
bool writeAll(Stream& stream, int fd, const char* data, std::size_t n, off_t at) {
    const std::size_t allowed = allowedBytes(stream, n);
    for (std::size_t done = 0; done < allowed;) {
        const ssize_t wrote = ::pwrite(fd, data + done, allowed - done, at + static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return allowed == n;
}

// The original's bytes from `from` up to its length when it was opened,
// written to the file from the same place.
bool copyTail(Stream& stream, int fd, off_t from) {
    char buffer[1 << 16];
    for (off_t at = from; at < stream.openedSize;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(sizeof buffer, stream.openedSize - at));
        const ssize_t got = ::pread(stream.original, buffer, want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;  // it has been cut shorter since
        if (!writeAll(stream, fd, buffer, static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    return true;
}

// Over the file itself: the new bytes from its first byte, the old ones
// beyond them left as they are. The part past the old end goes first, so
// that when the disk or the file-size limit refuses it, the file is cut back
// to its old length and nothing else has changed; a write that the limit
// would stop partway is not begun.
bool writeInPlace(Stream& stream) {
    struct stat now {};
    if (::fstat(stream.original, &now) != 0) return false;
    const off_t oldSize = now.st_size;
    const std::string& bytes = stream.pending;
    const auto size = static_cast<off_t>(bytes.size());
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return false;
    }
    if (size > oldSize && !writeAll(stream, stream.original, bytes.data() + oldSize,
                                    static_cast<std::size_t>(size - oldSize), oldSize)) {
        (void)::ftruncate(stream.original, oldSize);
        return false;
    }
    return writeAll(stream, stream.original, bytes.data(), static_cast<std::size_t>(std::min(size, oldSize)),
                    0) &&
           ::fsync(stream.original) == 0;
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Whether `entry` is named as a temporary file of `name` (mkostemp's six
// letters and digits after name.tmp-).
bool temporaryOf(std::string_view entry, std::string_view name) {
    constexpr std::string_view kMark = ".tmp-";
    constexpr std::size_t kLetters = 6;
    if (entry.size() != name.size() + kMark.size() + kLetters || !entry.starts_with(name) ||
        entry.substr(name.size(), kMark.size()) != kMark) {
        return false;
    }
    return std::all_of(entry.end() - kLetters, entry.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Removes the temporary files of `name` that crashed rewrites left in the
// folder. A rewrite in progress holds the lock on its own, so only those
// whose lock can be taken are removed, and only while the name still is the
// very file locked.
void removeLeftTemporaries(int folder, const std::string& name) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!temporaryOf(entry->d_name, name)) continue;
        struct stat named {};
        struct stat opened {};
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        const Descriptor file(
            ::openat(folder, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || !sameFile(named, opened)) continue;
        if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// A new temporary file beside the file, locked before anything is written
// to it: its name (relative to the folder) and descriptor, or an empty name
// when the folder cannot take one. A lock refused means that a removal of
// left temporaries took it first and is taking the name away: another name
// is made.
struct Temporary {
    std::string name;
    int fd = -1;
};

Temporary makeTemporary(const std::filesystem::path& folderPath, int folder, const std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = (folderPath / (name + ".tmp-XXXXXX")).string();
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return {};
        Temporary made{std::filesystem::path(path).filename().string(), fd};
        // Where files cannot be locked at all, no removal can take one
        // either: the file is safe unlocked.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat named {};
        struct stat opened {};
        if (locked && ::fstat(fd, &opened) == 0 &&
            ::fstatat(folder, made.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))
            return made;
        // Its remover has it, or it is gone already.
        ::close(fd);
    }
    return {};
}

enum class Replaced { kYes, kFailed, kNotThisWay };

// Whether the file carries an access list beyond its permission bits, which
// a new file would not.
bool hasAccessList(int fd) {
    return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0;
}

// The new bytes and the original's tail beyond them to a new file beside the
// original, synced and renamed over it. A failure before the rename removes
// the new file and leaves the original untouched. kNotThisWay when the
// rename would lose something or cannot be made: the new file is removed,
// and the bytes are still to be written. A file reached through links is
// replaced where they lead, so a link stays a link.
Replaced replaceWhole(Stream& stream) {
    namespace fs = std::filesystem;
    struct stat original {};
    if (::fstat(stream.original, &original) != 0) return Replaced::kFailed;
    char* real = ::realpath(stream.path.c_str(), nullptr);
    if (real == nullptr) return Replaced::kNotThisWay;
    const fs::path target = real;
    std::free(real);
    const fs::path folderPath = target.parent_path();
    const std::string name = target.filename().string();
    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat named {};
    // The name must still be the file that was read, or the rename would
    // put the new bytes in place of some other file.
    if (folder.fd < 0 || ::fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(named, original)) {
        return Replaced::kNotThisWay;
    }
    removeLeftTemporaries(folder.fd, name);
    // Other names of the file would keep the old bytes.
    if (original.st_nlink > 1 || hasAccessList(stream.original)) return Replaced::kNotThisWay;
    const Temporary temporary = makeTemporary(folderPath, folder.fd, name);
    if (temporary.name.empty()) return Replaced::kNotThisWay;  // the folder takes no new file
    const Descriptor made(temporary.fd);                       // its lock goes with it
    auto dropTemporary = [&] { ::unlinkat(folder.fd, temporary.name.c_str(), 0); };
    // The new file must be to its owner what the old one was.
    (void)::fchmod(made.fd, original.st_mode & 07777);
    struct stat fresh {};
    if (::fstat(made.fd, &fresh) != 0 || fresh.st_uid != original.st_uid || fresh.st_gid != original.st_gid ||
        (fresh.st_mode & 07777) != (original.st_mode & 07777)) {
        dropTemporary();
        return Replaced::kNotThisWay;
    }
    const auto size = static_cast<off_t>(stream.pending.size());
    if (!writeAll(stream, made.fd, stream.pending.data(), stream.pending.size(), 0) ||
        !copyTail(stream, made.fd, size) || ::fsync(made.fd) != 0) {
        dropTemporary();
        return Replaced::kFailed;
    }
    // A rename refused (in a sticky folder, say) leaves writing in place.
    if (::renameat(folder.fd, temporary.name.c_str(), folder.fd, name.c_str()) != 0) {
        dropTemporary();
        return Replaced::kNotThisWay;
    }
    // The new name made durable. Some file systems cannot sync a folder; the
    // file is in place all the same.
    ::fsync(folder.fd);
    return Replaced::kYes;
}

std::FILE* openFile(const StreamRef& stream) {
    return stream ? stream->file : nullptr;
}

// ---------------------------------------------------------------------------
// Text to numbers
// ---------------------------------------------------------------------------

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
    if (writeable) ignoreFileSizeLimitSignal();
    struct stat info {};
    const int fd = openRegular(path, writeable ? O_RDWR : O_RDONLY, info);
    if (fd < 0) return nullptr;
    // "r+b" writes over the file from its start and keeps what lies beyond.
    std::FILE* file = ::fdopen(fd, writeable ? "r+b" : "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    auto stream = std::make_shared<Stream>();
    stream->file = file;
    stream->readable = readable != 0;
    stream->writeable = writeable != 0;
    return stream;
}

StreamRef OpenRewrite(const std::string& path) {
    ignoreFileSizeLimitSignal();
    // Opened for reading and writing, as OpenFile opens a file to write over
    // it: a file that could not be written in place is not replaced either.
    struct stat info {};
    const int original = openRegular(path, O_RDWR, info);
    if (original < 0) return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->writeable = true;
    stream->original = original;
    stream->path = path;
    stream->openedSize = info.st_size;
    stream->writeLimit = newStreamWriteLimit;
    return stream;
}

bool CommitRewrite(const StreamRef& stream) {
    if (!stream || stream->original < 0) return false;
    Replaced replaced = replaceWhole(*stream);
    const bool written =
        replaced == Replaced::kYes || (replaced == Replaced::kNotThisWay && writeInPlace(*stream));
    CloseStream(stream);
    return written;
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

namespace platform_internal {

void failStreamWritesAfter(std::int64_t bytes) {
    newStreamWriteLimit = bytes < 0 ? -1 : bytes;
}

}  // namespace platform_internal
