// makePictures: paints the game's 20 pictures and writes them as PNG files.
//
// Every picture is 8-bit RGBA written by libpng with fixed settings and no
// chunk that carries a date or a text, so the same source gives the same
// bytes on every run. The sprites are painted in pictures_sprites.cpp, the
// screens in pictures_screens.cpp.
//
// Dependencies: libpng, the painter (raster_paint.h).
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "media.h"
#include "raster_pictures.h"

namespace pictures {

namespace {

// ---------------------------------------------------------------------------
// PNG output
// ---------------------------------------------------------------------------

// The bytes of a picture do not depend on when or where it is written: no
// time, no text, one compression level and libpng's own filter choice, which
// depends only on the pixels.
bool writePng(const std::string& path, const Canvas& cv, bool bleed) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    const std::vector<uint8_t> pixels = cv.toRgba8(bleed);
    std::vector<png_bytep> rows(cv.height());
    for (int y = 0; y < cv.height(); ++y) {
        rows[y] = const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * cv.width() * 4]);
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, cv.width(), cv.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A sprite in a picture of its own, centred, with its halo eased out before
// the picture's border.
Canvas sprite(int w, int h, void (*paint)(Canvas&, const Frame&)) {
    Canvas cv(w, h);
    paint(cv, Frame{{w * 0.5, h * 0.5}, 1.0, 0.0});
    fadeBorder(cv, 1.5);
    return cv;
}

Canvas enemy(int kind) {
    Canvas cv(50, 50);
    paintEnemy(cv, Frame{{25.0, 25.0}, 1.0, 0.0}, kind);
    fadeBorder(cv, 1.5);
    return cv;
}

// One white texel in the middle of a clear 3 x 3 picture: the sparks get all
// their colour from the tint they are drawn with.
Canvas hitSpark() {
    Canvas cv(3, 3);
    cv.blend(1, 1, kWhite, 1.0);
    return cv;
}

}  // namespace

}  // namespace pictures

void makePictures(const std::string& assetsDir) {
    using namespace pictures;
    const std::string images = assetsDir + "/images/";
    struct Output {
        const char* path;
        Canvas canvas;
        bool bleed;
    };
    // Sprites carry their edge colour into the clear texels around them for
    // filtering; the screens are drawn unscaled and keep clear texels black.
    const Output outputs[] = {
        {"bullet/bulletPlayer.png", sprite(10, 20, paintBulletPlayer), true},
        {"other/player2.png", sprite(50, 50, paintShip), true},
        {"enemy/enemy1.png", enemy(1), true},
        {"enemy/enemy2.png", enemy(2), true},
        {"enemy/enemy3.png", enemy(3), true},
        {"bullet/bulletEnemy3.png", sprite(10, 10, paintBulletEnemy), true},
        {"enemy/enemy4.png", enemy(4), true},
        {"enemy/enemy5.png", enemy(5), true},
        {"enemy/enemy6.png", enemy(6), true},
        {"enemy/enemy7.png", enemy(7), true},
        {"other/hitSpark.png", hitSpark(), true},
        {"other/extraTime.png", sprite(22, 22, paintExtraTime), true},
        {"other/extraEnergy.png", sprite(22, 22, paintExtraEnergy), true},
        {"other/background.png", paintBackground(), false},
        {"other/foreground.png", paintForeground(), false},
        {"other/title.png", paintTitle(), false},
        {"other/titleLogo.png", paintTitleLogo(), true},
        {"other/background_score.png", paintScoreTable(), false},
        {"other/background_scoreEntry.png", paintScoreEntry(), false},
        {"other/gameover.png", paintGameOver(), true},
    };
    for (const Output& out : outputs) {
        if (!writePng(images + out.path, out.canvas, out.bleed)) {
            std::fprintf(stderr, "make_media: cannot write %s%s\n", images.c_str(), out.path);
        }
    }
}
