// make_media [assets-dir]: writes every picture and sound of the game.
#include <cstdio>
#include <string>

#include "media.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "assets";
    makePictures(dir);
    makeSounds(dir);
    std::printf("media written under %s\n", dir.c_str());
    return 0;
}
