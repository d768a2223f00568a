// The committed pictures: every one at its path, of its size, 8-bit RGBA,
// clear or solid where the play screen needs it; and whatever colour the
// backdrop takes, every play sprite apart from the field it flies over, black
// readable on that field inside the ship's orbit and outside it, and the
// orbit's disc plain to see.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <thread>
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

// Calls work(i, scratch) for every i below count, shared out between the
// machine's cores, each taking every n-th i with a Scratch of its own: the
// contrast tests below try every backdrop colour over whole pictures.
template <class Scratch, class Work>
void inParallel(size_t count, const Work& work) {
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            Scratch scratch;
            for (size_t i = w; i < count; i += workers) work(i, scratch);
        });
    }
    for (std::thread& thread : threads) thread.join();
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

// Every colour the play field's backdrop can take: each one a level can pick
// (red + green + blue = 255), in the order the game draws them, and the grey
// it eases to at the title and when a run ends.
std::vector<std::array<int, 3>> backdropColours() {
    std::vector<std::array<int, 3>> out;
    for (int blue = 0; blue <= 255; ++blue) {
        for (int red = 0; red <= 255 - blue; ++red) out.push_back({red, 255 - blue - red, blue});
    }
    out.push_back({155, 155, 155});
    return out;
}

// The ring where play happens, between these radii: the hub and the frame of
// the foreground cover the rest.
constexpr double kRingFrom = 140.0;
constexpr double kRingTo = 320.0;
// Inside the ship's orbit the game lays black at this alpha over the field.
constexpr double kOrbitDisc = 0.2;

// The field where play happens: the background picture over a backdrop
// colour, averaged over each of three bands of the ring (the lanes and the
// darkening toward the rim differ), once as it is and once darkened as
// inside the ship's orbit. Many backdrop colours give the same field colour
// once rounded, so each field colour is tried once, with one backdrop colour
// that gives it.
struct FieldColour {
    int rgb[3];
    int backdrop[3];
};

std::vector<FieldColour> fieldColours(const Picture& background) {
    std::vector<FieldColour> out;
    std::set<int> seen;
    const std::vector<std::array<int, 3>> backdrops = backdropColours();
    const double bands[] = {kRingFrom, 200.0, 260.0, kRingTo};
    for (int band = 0; band < 3; ++band) {
        // The band's mean over a backdrop colour c is fixed + through * c.
        double fixed[3] = {0.0, 0.0, 0.0}, through = 0.0;
        int count = 0;
        for (int y = 0; y < 700; ++y) {
            for (int x = 0; x < 700; ++x) {
                const double r = fromCentre(x, y);
                if (r < bands[band] || r >= bands[band + 1]) continue;
                const uint8_t* t = background.texel(x, y);
                for (int c = 0; c < 3; ++c) fixed[c] += t[c] * (t[3] / 255.0);
                through += 1.0 - t[3] / 255.0;
                ++count;
            }
        }
        for (double& v : fixed) v /= count;
        through /= count;
        for (const double orbitDisc : {1.0, 1.0 - kOrbitDisc}) {
            for (const auto& backdrop : backdrops) {
                FieldColour field{{}, {backdrop[0], backdrop[1], backdrop[2]}};
                for (int c = 0; c < 3; ++c)
                    field.rgb[c] =
                        static_cast<int>(std::lround((fixed[c] + through * backdrop[c]) * orbitDisc));
                if (seen.insert(field.rgb[0] << 16 | field.rgb[1] << 8 | field.rgb[2]).second)
                    out.push_back(field);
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
        using LabCache = std::unordered_map<int, Lab>;
        std::vector<double> shares(fields.size());
        inParallel<LabCache>(fields.size(), [&](size_t i, LabCache& labs) {
            const int* under = fields[i].rgb;
            int standing = 0;
            for (const Texel& t : body) {
                const Lab* shown = &t.lab;
                if (t.alpha < 1.0) {
                    int mixed[3];
                    for (int c = 0; c < 3; ++c)
                        mixed[c] =
                            static_cast<int>(std::round(t.rgb[c] * t.alpha + under[c] * (1.0 - t.alpha)));
                    const auto [at, fresh] = labs.try_emplace(mixed[0] << 16 | mixed[1] << 8 | mixed[2]);
                    if (fresh) at->second = labOf(mixed[0], mixed[1], mixed[2]);
                    shown = &at->second;
                }
                standing += apart(*shown, fieldLab[i]);
            }
            shares[i] = static_cast<double>(standing) / body.size();
        });
        double worst = 1.0;
        size_t worstField = 0;
        for (size_t i = 0; i < shares.size(); ++i)
            if (shares[i] < worst) worst = shares[i], worstField = i;
        const FieldColour& at = fields[worstField];
        const std::string where = "on backdrop " + std::to_string(at.backdrop[0]) + "," +
                                  std::to_string(at.backdrop[1]) + "," + std::to_string(at.backdrop[2]) +
                                  " (field " + std::to_string(at.rgb[0]) + "," + std::to_string(at.rgb[1]) +
                                  "," + std::to_string(at.rgb[2]) + ")";
        std::printf("%-24s %.3f of its body apart from the field at worst, %s\n", name, worst, where.c_str());
        EXPECT_GE(worst, 0.8) << name << " " << where;
    }
}

// ---------------------------------------------------------------------------
// Black reads on the field, inside the ship's orbit too, and the orbit shows
// ---------------------------------------------------------------------------

// sRGB to linear light for every 8-bit value.
const std::array<double, 256>& linearLight() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> out{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            out[v] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return out;
    }();
    return table;
}

// The contrast of black on a colour, as WCAG measures it: (L + 0.05) / 0.05,
// L its relative luminance.
double blackContrast(const int rgb[3]) {
    const std::array<double, 256>& lin = linearLight();
    return (0.2126 * lin[rgb[0]] + 0.7152 * lin[rgb[1]] + 0.0722 * lin[rgb[2]] + 0.05) / 0.05;
}

// The texels of the background picture over the ring, each distinct texel
// once with how many times it occurs: over a backdrop colour c it shows
// fixed + through * c.
struct RingTexel {
    double fixed[3];
    double through;
    int count;
};

std::vector<RingTexel> ringTexels(const Picture& background) {
    std::unordered_map<uint32_t, int> counts;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 700; ++x) {
            const double r = fromCentre(x, y);
            if (r < kRingFrom || r >= kRingTo) continue;
            const uint8_t* t = background.texel(x, y);
            ++counts[static_cast<uint32_t>(t[0]) << 24 | t[1] << 16 | t[2] << 8 | t[3]];
        }
    }
    std::vector<RingTexel> out;
    for (const auto& [key, count] : counts) {
        const double alpha = (key & 255) / 255.0;
        out.push_back(
            {{(key >> 24) * alpha, (key >> 16 & 255) * alpha, (key >> 8 & 255) * alpha}, 1.0 - alpha, count});
    }
    // A fixed order, so the sums below come out the same on every run.
    std::sort(out.begin(), out.end(), [](const RingTexel& p, const RingTexel& q) {
        return std::lexicographical_compare(p.fixed, p.fixed + 3, q.fixed, q.fixed + 3) ||
               (std::equal(p.fixed, p.fixed + 3, q.fixed) && p.through < q.through);
    });
    return out;
}

// What the ring shows over one backdrop colour: black's contrast on the field
// that nine texels in ten reach, outside the orbit disc and under it, and how
// far the disc moves the field's colour on average (CIE76).
struct RingFigures {
    double outside = 0.0;
    double inside = 0.0;
    double discDelta = 0.0;
};

// How many texels of the ring reach a contrast: a histogram in thousandths,
// fine enough for limits of 3 : 1 and 2.4 : 1; everything from 6 : 1 up
// shares the last bin.
class LowShare {
public:
    void clear() { std::fill(bins_.begin(), bins_.end(), 0); }
    void add(double contrast, int count) {
        const size_t bin = static_cast<size_t>((contrast - 1.0) * 1000.0);
        bins_[std::min(bin, bins_.size() - 1)] += static_cast<uint32_t>(count);
    }
    // The lowest contrast that `share` of the texels reach or exceed, to the
    // thousandth below.
    double reachedBy(double share, long total) const {
        const double below = (1.0 - share) * total;
        long sum = 0;
        for (size_t bin = 0; bin < bins_.size(); ++bin) {
            sum += bins_[bin];
            if (sum > below) return 1.0 + bin / 1000.0;
        }
        return 1.0 + bins_.size() / 1000.0;
    }

private:
    std::array<uint32_t, 5000> bins_{};
};

// Lab of a whole-number colour, quick enough for millions of texels: linear
// light from a table, the cube root from a table between whole steps (within
// a hundredth of a unit of labOf).
Lab quickLab(const int rgb[3]) {
    static const std::vector<double> cubeRoot = [] {
        std::vector<double> out(4098);
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = i / 4096.0;
            out[i] = t > 216.0 / 24389.0 ? std::cbrt(t) : t * 24389.0 / 3132.0 + 4.0 / 29.0;
        }
        return out;
    }();
    auto f = [](double t) {
        const double at = std::min(t, 1.0) * 4096.0;
        const size_t i = static_cast<size_t>(at);
        return cubeRoot[i] + (cubeRoot[i + 1] - cubeRoot[i]) * (at - i);
    };
    const std::array<double, 256>& lin = linearLight();
    const double r = lin[rgb[0]], g = lin[rgb[1]], b = lin[rgb[2]];
    const double fx = f((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047);
    const double fy = f(0.2126729 * r + 0.7151522 * g + 0.0721750 * b);
    const double fz = f((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

RingFigures ringFigures(const std::vector<RingTexel>& texels, const std::array<int, 3>& backdrop,
                        LowShare& outside, LowShare& inside) {
    outside.clear();
    inside.clear();
    long total = 0;
    double deltaSum = 0.0;
    for (const RingTexel& t : texels) {
        int field[3], disc[3];
        for (int c = 0; c < 3; ++c) {
            // Both are positive: adding a half and truncating rounds them.
            field[c] = static_cast<int>(t.fixed[c] + t.through * backdrop[c] + 0.5);
            disc[c] = static_cast<int>(field[c] * (1.0 - kOrbitDisc) + 0.5);
        }
        outside.add(blackContrast(field), t.count);
        inside.add(blackContrast(disc), t.count);
        const Lab p = quickLab(field), q = quickLab(disc);
        deltaSum += t.count * std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                                        (p.b - q.b) * (p.b - q.b));
        total += t.count;
    }
    return {outside.reachedBy(0.9, total), inside.reachedBy(0.9, total), deltaSum / total};
}

// The floating texts ("+3 SEC.", "SPEED UP!") and the sparks of every hit are
// black, drawn anywhere on the ring, inside the ship's orbit as well as
// outside it; the orbit itself shows only as the black disc at alpha 0.2.
// On every backdrop colour black must read on the field, 3 : 1 outside the
// disc and 2.4 : 1 under it, and the disc's edge must be plain to see.
TEST(PicturesContrast, BlackReadsOnTheFieldAndTheOrbitDiscShowsOnEveryBackdrop) {
    const Picture background = readPicture("assets/images/other/background.png");
    ASSERT_EQ(background.rgba.size(), 700u * 700u * 4u);
    const std::vector<RingTexel> texels = ringTexels(background);
    const std::vector<std::array<int, 3>> backdrops = backdropColours();
    struct Shares {
        LowShare outside, inside;
    };
    std::vector<RingFigures> figures(backdrops.size());
    inParallel<Shares>(backdrops.size(), [&](size_t i, Shares& shares) {
        figures[i] = ringFigures(texels, backdrops[i], shares.outside, shares.inside);
    });
    RingFigures worst{1e9, 1e9, 1e9};
    std::array<int, 3> worstAt[3] = {};
    for (size_t i = 0; i < backdrops.size(); ++i) {
        const RingFigures& f = figures[i];
        if (f.outside < worst.outside) worst.outside = f.outside, worstAt[0] = backdrops[i];
        if (f.inside < worst.inside) worst.inside = f.inside, worstAt[1] = backdrops[i];
        if (f.discDelta < worst.discDelta) worst.discDelta = f.discDelta, worstAt[2] = backdrops[i];
    }
    auto named = [](const std::array<int, 3>& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    };
    EXPECT_GE(worst.outside, 3.0) << "black outside the orbit disc, on backdrop " << named(worstAt[0]);
    EXPECT_GE(worst.inside, 2.4) << "black under the orbit disc, on backdrop " << named(worstAt[1]);
    EXPECT_GE(worst.discDelta, 8.0) << "the orbit disc's edge, on backdrop " << named(worstAt[2]);
    std::printf(
        "black on the field at worst %.3f : 1 outside the disc (%s), %.3f : 1 under it (%s); "
        "the disc's edge at worst dE %.2f (%s)\n",
        worst.outside, named(worstAt[0]).c_str(), worst.inside, named(worstAt[1]).c_str(), worst.discDelta,
        named(worstAt[2]).c_str());
}

}  // namespace
