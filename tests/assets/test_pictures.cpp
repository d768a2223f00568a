// The committed pictures: every one at its path, of its size, 8-bit RGBA, and
// clear or solid where the play screen needs it.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Picture {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;
    std::vector<uint8_t> rgba;  // filled only for 8-bit RGBA files

    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    const uint8_t* texel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Feeds libpng from a file already read into memory.
struct Bytes {
    std::vector<uint8_t> data;
    size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* in = static_cast<Bytes*>(png_get_io_ptr(png));
    if (in->at + count > in->data.size()) png_error(png, "truncated");
    std::memcpy(out, in->data.data() + in->at, count);
    in->at += count;
}

Picture readPicture(const std::string& relative) {
    Picture pic;
    std::ifstream file(std::string(TROVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    Bytes bytes;
    bytes.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.data.size() < 8 || png_sig_cmp(bytes.data.data(), 0, 8) != 0) return pic;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    png_set_read_fn(png, &bytes, readBytes);
    png_read_info(png, info);
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    pic.bitDepth = png_get_bit_depth(png, info);
    pic.colourType = png_get_color_type(png, info);
    if (pic.bitDepth == 8 && pic.colourType == PNG_COLOR_TYPE_RGBA) {
        pic.rgba.resize(static_cast<size_t>(pic.width) * pic.height * 4);
        std::vector<png_bytep> rows(pic.height);
        for (int y = 0; y < pic.height; ++y) rows[y] = &pic.rgba[static_cast<size_t>(y) * pic.width * 4];
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    pic.ok = true;
    return pic;
}

// Distance of a texel's centre from the centre of a 700 x 700 picture.
double fromCentre(int x, int y) {
    return std::hypot(x + 0.5 - 350.0, y + 0.5 - 350.0);
}

// ---------------------------------------------------------------------------
// Every picture: path, size, format
// ---------------------------------------------------------------------------

struct PictureRow {
    const char* path;
    int width;
    int height;
};

void PrintTo(const PictureRow& row, std::ostream* os) {
    *os << row.path;
}

const PictureRow kPictures[] = {
    {"assets/images/bullet/bulletPlayer.png", 10, 20},
    {"assets/images/other/player2.png", 50, 50},
    {"assets/images/enemy/enemy1.png", 50, 50},
    {"assets/images/enemy/enemy2.png", 50, 50},
    {"assets/images/enemy/enemy3.png", 50, 50},
    {"assets/images/bullet/bulletEnemy3.png", 10, 10},
    {"assets/images/enemy/enemy4.png", 50, 50},
    {"assets/images/enemy/enemy5.png", 50, 50},
    {"assets/images/enemy/enemy6.png", 50, 50},
    {"assets/images/enemy/enemy7.png", 50, 50},
    {"assets/images/other/hitSpark.png", 3, 3},
    {"assets/images/other/extraTime.png", 22, 22},
    {"assets/images/other/extraEnergy.png", 22, 22},
    {"assets/images/other/background.png", 700, 700},
    {"assets/images/other/foreground.png", 700, 700},
    {"assets/images/other/title.png", 700, 700},
    {"assets/images/other/titleLogo.png", 400, 400},
    {"assets/images/other/background_score.png", 700, 700},
    {"assets/images/other/background_scoreEntry.png", 700, 700},
    {"assets/images/other/gameover.png", 400, 72},
};

class PicturesFile : public testing::TestWithParam<PictureRow> {};

TEST_P(PicturesFile, IsAnRgbaPngOfItsSize) {
    const PictureRow& row = GetParam();
    const Picture pic = readPicture(row.path);
    ASSERT_TRUE(pic.ok) << row.path << " is missing or not a PNG";
    EXPECT_EQ(pic.width, row.width) << row.path;
    EXPECT_EQ(pic.height, row.height) << row.path;
    EXPECT_EQ(pic.bitDepth, 8) << row.path;
    EXPECT_EQ(pic.colourType, PNG_COLOR_TYPE_RGBA) << row.path;
}

INSTANTIATE_TEST_SUITE_P(All, PicturesFile, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureRow>& info) {
                             // "assets/images/enemy/enemy1.png" -> "enemy_enemy1"
                             std::string name = std::string(info.param.path).substr(14);
                             name = name.substr(0, name.size() - 4);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// ---------------------------------------------------------------------------
// Where the game relies on a picture being clear or solid
// ---------------------------------------------------------------------------

// The sparks take all their colour from their tint: one white texel, the rest
// clear.
TEST(PicturesAlpha, SparkIsOneOpaqueWhiteTexel) {
    const Picture pic = readPicture("assets/images/other/hitSpark.png");
    ASSERT_EQ(pic.rgba.size(), 3u * 3u * 4u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* t = pic.texel(x, y);
            if (x == 1 && y == 1) {
                EXPECT_EQ(t[0], 255);
                EXPECT_EQ(t[1], 255);
                EXPECT_EQ(t[2], 255);
                EXPECT_EQ(t[3], 255);
            } else {
                EXPECT_EQ(t[3], 0) << "texel " << x << "," << y;
            }
        }
    }
}

// The backdrop colour shows round the field: nothing of the backdrop picture
// lies outside the rim, and inside it the picture lets the colour through.
TEST(PicturesAlpha, BackgroundIsClearOutsideTheFieldAndTranslucentInside) {
    const Picture pic = readPicture("assets/images/other/background.png");
    ASSERT_EQ(pic.rgba.size(), 700u * 700u * 4u);
    int outsideSet = 0;
    int insideOpaque = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            const double r = fromCentre(x, y);
            if (r > 345.0 && pic.alpha(x, y) != 0) ++outsideSet;
            if (r < 330.0 && pic.alpha(x, y) == 255) ++insideOpaque;
        }
    }
    EXPECT_EQ(outsideSet, 0);
    EXPECT_EQ(insideOpaque, 0);
}

// The hub under the display and the frame are solid; play shows through the
// ring between them.
TEST(PicturesAlpha, ForegroundCoversHubAndFrameAndLeavesTheRingClear) {
    const Picture pic = readPicture("assets/images/other/foreground.png");
    ASSERT_EQ(pic.rgba.size(), 700u * 700u * 4u);
    int hubNotSolid = 0;
    int frameNotSolid = 0;
    int ringNotClear = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            const double r = fromCentre(x, y);
            const uint8_t a = pic.alpha(x, y);
            if (r <= 95.0 && a != 255) ++hubNotSolid;
            if (r >= 335.0 && a != 255) ++frameNotSolid;
            if (r >= 105.0 && r <= 325.0 && a != 0) ++ringNotClear;
        }
    }
    EXPECT_EQ(hubNotSolid, 0);
    EXPECT_EQ(frameNotSolid, 0);
    EXPECT_EQ(ringNotClear, 0);
}

TEST(PicturesAlpha, TitleIsOpaqueEverywhere) {
    const Picture pic = readPicture("assets/images/other/title.png");
    ASSERT_EQ(pic.rgba.size(), 700u * 700u * 4u);
    int notOpaque = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) notOpaque += pic.alpha(x, y) != 255;
    }
    EXPECT_EQ(notOpaque, 0);
}

}  // namespace
