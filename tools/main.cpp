// make_media [assets-dir]: writes every picture and sound of the game.
// Pictures and sounds share nothing, so they are made side by side.
#include <cstdio>
#include <string>
#include <thread>

#include "media.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "assets";
    std::thread sounds([&dir] { makeSounds(dir); });
    makePictures(dir);
    sounds.join();
    std::printf("media written under %s\n", dir.c_str());
    return 0;
}
