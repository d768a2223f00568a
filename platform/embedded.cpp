// Embedded files: the registry behind "incbin::" locators.
//
// Features: the build's generated table hands every file under assets/ to
// AddBuiltInFiles before main runs; the program then registers the ones it
// uses with Incbin(path), and tests register bytes of their own with
// IncbinBytes. Loaders look a locator up with IncbinFind, know built-in
// bytes by their place (they are part of the program and never change), and
// hand a built-in file's pages back to the system once it is decoded.
//
// Relies on: images.cpp and sound.cpp (decoding ahead), POSIX madvise and
// the dynamic loader's list of the program's segments. The generated table runs at
// static-init time, possibly before this file's own statics exist, so the
// registry lives in a function-local static that is built on first use.
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal.h"

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

struct Registry {
    // Files the build placed inside the program, by path.
    std::unordered_map<std::string, ByteView> builtIn;
    // Files registered for loading, by path (without the locator prefix).
    std::unordered_map<std::string, ByteView> registered;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool AddBuiltInFiles(const BuiltInFile* files, std::size_t count) {
    if (files == nullptr) return false;
    Registry& reg = registry();
    for (std::size_t i = 0; i < count; ++i) {
        const BuiltInFile& file = files[i];
        // An empty asset folder leaves a single row of nulls in the table.
        if (file.path == nullptr || file.begin == nullptr || file.end == nullptr || file.end < file.begin) {
            continue;
        }
        reg.builtIn[file.path] = ByteView{file.begin, static_cast<std::size_t>(file.end - file.begin)};
    }
    return true;
}

bool Incbin(const std::string& path) {
    Registry& reg = registry();
    auto found = reg.builtIn.find(path);
    if (found == reg.builtIn.end()) return false;
    reg.registered[path] = found->second;
    // Registering a file means it is about to be loaded.
    platform_internal::decodePictureAhead(found->second);
    platform_internal::decodeSoundAhead(found->second);
    return true;
}

void IncbinBytes(const std::string& path, const void* data, std::size_t size) {
    if (data == nullptr) size = 0;
    registry().registered[path] = ByteView{static_cast<const std::uint8_t*>(data), size};
}

ByteView IncbinFind(std::string_view locator) {
    if (!locator.starts_with(kIncbinPrefix)) return {};
    locator.remove_prefix(kIncbinPrefix.size());
    const Registry& reg = registry();
    auto found = reg.registered.find(std::string(locator));
    if (found == reg.registered.end()) return {};
    return found->second;
}

// ---------------------------------------------------------------------------
// Internal interface
// ---------------------------------------------------------------------------

namespace platform_internal {

namespace {

bool builtIn(ByteView bytes) {
    if (bytes.data == nullptr) return false;
    for (const auto& [path, file] : registry().builtIn) {
        if (bytes.data >= file.data && bytes.size <= file.size &&
            static_cast<std::size_t>(bytes.data - file.data) <= file.size - bytes.size) {
            return true;
        }
    }
    return false;
}

struct Segment {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The parts of the loaded program image that are mapped from its files and
// never written: pages there can be dropped and read back unchanged.
const std::vector<Segment>& readOnlySegments() {
    static const std::vector<Segment> segments = [] {
        std::vector<Segment> found;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* out) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& header = info->dlpi_phdr[i];
                    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0 ||
                        header.p_filesz < header.p_memsz) {
                        continue;
                    }
                    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
                    static_cast<std::vector<Segment>*>(out)->push_back(
                        Segment{begin, begin + header.p_memsz});
                }
                return 0;
            },
            &found);
        return found;
    }();
    return segments;
}

}  // namespace

std::size_t contentKey(ByteView bytes) {
    if (bytes.data == nullptr || builtIn(bytes)) return 0;
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.size));
}

void letGoOf(ByteView bytes) {
    if (!builtIn(bytes)) return;
    // Only the pages wholly inside the file: its neighbours may still be read.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes.size) / page * page;
    if (last <= first) return;
    // Dropping pages elsewhere would lose what was written to them; from a
    // read-only segment of the program's own file they come back unchanged
    // if they are ever read again.
    for (const Segment& segment : readOnlySegments()) {
        if (first >= segment.begin && last <= segment.end) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
            return;
        }
    }
}

void returnScratchMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace platform_internal
