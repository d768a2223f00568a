// The game's music: a two-minute loop, written as Ogg Vorbis.
#pragma once

#include <string>

// Composes, renders and encodes the music to `path`. Returns false when the
// file cannot be written.
bool writeMusic(const std::string& path);
