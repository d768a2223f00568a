// Embedded files: the registry behind "incbin::" locators.
//
// Features: the build's generated table hands every file under assets/ to
// AddBuiltInFiles before main runs; the program then registers the ones it
// uses with Incbin(path), and tests register bytes of their own with
// IncbinBytes. Loaders look a locator up with IncbinFind.
// A built-in file's pages stay where the program's file put them: they are
// in the system's page cache either way, so handing them back early would
// free nothing.
//
// Relies on: images.cpp and sound.cpp (decoding ahead), glibc's malloc_trim.
// The generated table runs at static-init time, possibly before this file's
// own statics exist, so the registry lives in a function-local static that
// is built on first use.
#include <malloc.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

void returnScratchMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace platform_internal
