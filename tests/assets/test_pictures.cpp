// The committed pictures: every one at its path, of its size, 8-bit RGBA,
// clear or solid where the play screen needs it, and every play sprite apart
// from the field it flies over whatever colour the backdrop takes.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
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

// ---------------------------------------------------------------------------
// Every play sprite stands out on the field, whatever the backdrop colour
// ---------------------------------------------------------------------------

// CIE L*a*b* (D65) of an 8-bit sRGB colour.
struct Lab {
    double l, a, b;
};

Lab labOf(double red, double green, double blue) {
    auto linear = [](double c) {
        c /= 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(red), g = linear(green), b = linear(blue);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : t * 24389.0 / 3132.0 + 4.0 / 29.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIE76: told apart at a glance from 25 on.
bool apart(const Lab& p, const Lab& q) {
    const double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db >= 25.0 * 25.0;
}

// The field where play happens (radius 140 to 320): the background picture
// over a backdrop colour, averaged over each of three bands (the lanes and
// the darkening toward the rim differ), once as it is and once darkened as
// inside the ship's orbit, where the game lays a black disc at alpha 0.2
// over it. Every colour that the game picks (red + green + blue = 255) is
// tried; many give the same field colour once rounded, so each field colour
// is tried once, with one backdrop colour that gives it.
struct FieldColour {
    int rgb[3];
    int backdrop[3];
};

std::vector<FieldColour> fieldColours(const Picture& background) {
    std::vector<FieldColour> out;
    std::set<int> seen;
    for (const auto& [from, to] : {std::pair{140.0, 200.0}, {200.0, 260.0}, {260.0, 320.0}}) {
        // The band's mean over a backdrop colour c is fixed + through * c.
        double fixed[3] = {0.0, 0.0, 0.0}, through = 0.0;
        int count = 0;
        for (int y = 0; y < 700; ++y) {
            for (int x = 0; x < 700; ++x) {
                const double r = fromCentre(x, y);
                if (r < from || r >= to) continue;
                const uint8_t* t = background.texel(x, y);
                for (int c = 0; c < 3; ++c) fixed[c] += t[c] * (t[3] / 255.0);
                through += 1.0 - t[3] / 255.0;
                ++count;
            }
        }
        for (double& v : fixed) v /= count;
        through /= count;
        for (const double orbitDisc : {1.0, 0.8}) {
            for (int blue = 0; blue <= 255; ++blue) {
                for (int red = 0; red <= 255 - blue; ++red) {
                    const int backdrop[3] = {red, 255 - blue - red, blue};
                    FieldColour field{{}, {backdrop[0], backdrop[1], backdrop[2]}};
                    for (int c = 0; c < 3; ++c)
                        field.rgb[c] =
                            static_cast<int>(std::lround((fixed[c] + through * backdrop[c]) * orbitDisc));
                    if (seen.insert(field.rgb[0] << 16 | field.rgb[1] << 8 | field.rgb[2]).second)
                        out.push_back(field);
                }
            }
        }
    }
    return out;
}

// Each sprite's body, the texels at alpha 128 or more that collide, shows
// over the field as the game draws it; at least 80 % of them must stand
// apart from the field on every field colour. A sprite that sinks into one
// backdrop colour is a sprite the player loses on that level.
TEST(PicturesContrast, EveryPlaySpriteStandsApartFromTheFieldOnEveryBackdrop) {
    const Picture background = readPicture("assets/images/other/background.png");
    ASSERT_EQ(background.rgba.size(), 700u * 700u * 4u);
    const std::vector<FieldColour> fields = fieldColours(background);
    ASSERT_GT(fields.size(), 100u);
    std::vector<Lab> fieldLab;
    for (const FieldColour& field : fields)
        fieldLab.push_back(labOf(field.rgb[0], field.rgb[1], field.rgb[2]));

    const char* const sprites[] = {
        "enemy/enemy1.png",  "enemy/enemy2.png",        "enemy/enemy3.png",    "enemy/enemy4.png",
        "enemy/enemy5.png",  "enemy/enemy6.png",        "enemy/enemy7.png",    "bullet/bulletEnemy3.png",
        "other/player2.png", "bullet/bulletPlayer.png", "other/extraTime.png", "other/extraEnergy.png",
    };
    for (const char* name : sprites) {
        const Picture sprite = readPicture(std::string("assets/images/") + name);
        ASSERT_FALSE(sprite.rgba.empty()) << name;
        struct Texel {
            double rgb[3];
            double alpha;
            Lab lab;
        };
        std::vector<Texel> body;
        for (int y = 0; y < sprite.height; ++y) {
            for (int x = 0; x < sprite.width; ++x) {
                const uint8_t* t = sprite.texel(x, y);
                if (t[3] >= 128)
                    body.push_back(
                        {{1.0 * t[0], 1.0 * t[1], 1.0 * t[2]}, t[3] / 255.0, labOf(t[0], t[1], t[2])});
            }
        }
        ASSERT_FALSE(body.empty()) << name;
        // Blended colours are whole numbers and repeat over and over: each
        // is turned into Lab once.
        std::unordered_map<int, Lab> labs;
        auto labOfWhole = [&](int red, int green, int blue) -> const Lab& {
            const auto [at, fresh] = labs.try_emplace(red << 16 | green << 8 | blue);
            if (fresh) at->second = labOf(red, green, blue);
            return at->second;
        };
        double worst = 1.0;
        size_t worstField = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const int* under = fields[i].rgb;
            int standing = 0;
            for (const Texel& t : body) {
                Lab shown = t.lab;
                if (t.alpha < 1.0) {
                    int mixed[3];
                    for (int c = 0; c < 3; ++c)
                        mixed[c] =
                            static_cast<int>(std::round(t.rgb[c] * t.alpha + under[c] * (1.0 - t.alpha)));
                    shown = labOfWhole(mixed[0], mixed[1], mixed[2]);
                }
                standing += apart(shown, fieldLab[i]);
            }
            const double share = static_cast<double>(standing) / body.size();
            if (share < worst) worst = share, worstField = i;
        }
        const FieldColour& at = fields[worstField];
        EXPECT_GE(worst, 0.8) << name << " on backdrop " << at.backdrop[0] << "," << at.backdrop[1] << ","
                              << at.backdrop[2] << " (field " << at.rgb[0] << "," << at.rgb[1] << ","
                              << at.rgb[2] << ")";
    }
}

}  // namespace
