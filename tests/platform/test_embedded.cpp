// The registry of embedded files: built-in files become loadable only once
// registered, and loaders find them by "incbin::" + path.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"

namespace {

const unsigned char kAlpha[] = {'a', 'b', 'c'};
const unsigned char kBeta[] = {1, 2, 3, 4, 5};

std::string text(ByteView view) {
    return std::string(reinterpret_cast<const char*>(view.data), view.size);
}

TEST(EmbeddedTest, BuiltInFilesAreFoundOnceRegistered) {
    const BuiltInFile table[] = {
        {"test/embedded/alpha.txt", kAlpha, kAlpha + sizeof(kAlpha)},
        {nullptr, nullptr, nullptr},  // what an empty asset folder generates
        {"test/embedded/beta.bin", kBeta, kBeta + sizeof(kBeta)},
        {"test/embedded/empty.bin", kBeta, kBeta},
    };
    ASSERT_TRUE(AddBuiltInFiles(table, std::size(table)));
    EXPECT_EQ(IncbinFind("incbin::test/embedded/alpha.txt").data, nullptr);

    EXPECT_TRUE(Incbin("test/embedded/alpha.txt"));
    EXPECT_TRUE(Incbin("test/embedded/alpha.txt"));  // twice is harmless
    EXPECT_TRUE(Incbin("test/embedded/beta.bin"));
    EXPECT_TRUE(Incbin("test/embedded/empty.bin"));
    EXPECT_FALSE(Incbin("test/embedded/missing.bin"));
    EXPECT_FALSE(Incbin(""));

    EXPECT_EQ(text(IncbinFind("incbin::test/embedded/alpha.txt")), "abc");
    const ByteView beta = IncbinFind("incbin::test/embedded/beta.bin");
    EXPECT_EQ(beta.data, kBeta);
    EXPECT_EQ(beta.size, sizeof(kBeta));
    EXPECT_EQ(IncbinFind("incbin::test/embedded/empty.bin").size, 0u);

    // Only the locator form finds a file.
    for (const char* locator : {"test/embedded/alpha.txt", "incbin:test/embedded/alpha.txt",
                                "incbin::test/embedded/missing.bin", "incbin::", ""}) {
        SCOPED_TRACE(locator);
        const ByteView none = IncbinFind(locator);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_EQ(none.size, 0u);
    }
    EXPECT_FALSE(AddBuiltInFiles(nullptr, 3));
}

TEST(EmbeddedTest, CallerBytesAndHeadlessRestart) {
    IncbinBytes("test/embedded/own.bin", kBeta, 2);
    IncbinBytes("test/embedded/own.bin", kAlpha, 3);  // the newer bytes win
    headless::Use();                                  // registered files stay
    EXPECT_EQ(text(IncbinFind("incbin::test/embedded/own.bin")), "abc");
    IncbinBytes("test/embedded/null.bin", nullptr, 10);
    EXPECT_EQ(IncbinFind("incbin::test/embedded/null.bin").size, 0u);
}

}  // namespace
