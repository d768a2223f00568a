// The media tool: every picture and sound of the game, made from code.
// Deterministic: the same source gives the same bytes.
#pragma once

#include <string>

// Writes the 20 pictures under `assetsDir`/images/...
void makePictures(const std::string& assetsDir);
// Writes the 8 effects and the music under `assetsDir`/sounds/...
void makeSounds(const std::string& assetsDir);
