// trovik platform layer: the one header the game includes.
//
// Features: a 700 x 700 window paced to a fixed frame rate, our own software
// rasterizer (pictures with scale, rotation, bilinear filtering, colour
// multiply and alpha; the built-in 8 x 16 font; lines; filled ovals), a
// pixel-accurate picture overlap test that places pictures exactly as drawing
// does, PNG pictures and WAV / Ogg Vorbis sounds loaded from files built into
// the program, a voice-per-play mixer, keyboard counting, text streams,
// random numbers, a millisecond clock and object lists that tolerate change
// during a walk.
//
// Dependencies: SDL2 (window, audio device, events), libpng + zlib (pictures),
// libvorbisfile + libogg (music). Nothing here knows the game.
//
// Two backends share everything but the window and audio device: the window
// backend (the program) and the headless backend (tests and benchmarks, see
// namespace headless at the end), selected by a C++ call before Graphics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Objects and memory
// ---------------------------------------------------------------------------

struct ListLink;

// The root of every object that lives in a TList. Objects are reference
// counted through std::shared_ptr: whatever still holds one (a list, a walk, a
// running routine) keeps it alive. An object can hand out a reference to
// itself (shared_from_this), to take itself out of its list.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

private:
    friend class TList;
    // The list link that holds this object, while it is listed.
    std::weak_ptr<ListLink> link_;
};

// Reference counting destroys a dropped object as soon as nothing holds it,
// so there is never a backlog: the collection the frame loop asks for has
// nothing left to do.
void GCCollect();

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// A doubly linked list of objects, walked oldest first. An object is in at
// most one list at a time.
//
// Walk rules (ForEach):
//  - the walk fixes which object comes next before it hands out the current
//    one, so removing the current object never disturbs the walk;
//  - an object appended during the walk is visited later in the same walk,
//    unless the object being visited was the last one when it was handed out:
//    then the walk ends after it;
//  - the walk holds the object it is visiting, so a removed object stays valid
//    to the end of its step;
//  - objects that are not of the walk's type are skipped.
class TList {
public:
    TList();
    ~TList();
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    void addLast(std::shared_ptr<Object> object);
    // Removing an object that is not in this list does nothing.
    void remove(const std::shared_ptr<Object>& object);
    int count() const;

    // Calls fn(std::shared_ptr<T>) for every listed object of type T.
    template <class T, class Fn>
    void forEach(Fn&& fn);

private:
    std::shared_ptr<ListLink> head_;  // sentinel of the circular chain
    int count_ = 0;
    std::shared_ptr<ListLink> firstLink() const;
    static std::shared_ptr<ListLink> nextLink(const std::shared_ptr<ListLink>& link);
    static std::shared_ptr<Object> linkValue(const std::shared_ptr<ListLink>& link);
    bool isHead(const std::shared_ptr<ListLink>& link) const { return link == head_; }
};

template <class T, class Fn>
void TList::forEach(Fn&& fn) {
    std::shared_ptr<ListLink> link = firstLink();
    while (!isHead(link)) {
        std::shared_ptr<Object> value = linkValue(link);
        std::shared_ptr<ListLink> next = nextLink(link);
        if (auto typed = std::dynamic_pointer_cast<T>(value)) fn(typed);
        link = std::move(next);
    }
}

using ListRef = std::shared_ptr<TList>;

inline ListRef CreateList() {
    return std::make_shared<TList>();
}
inline void ListAddLast(const ListRef& list, std::shared_ptr<Object> object) {
    list->addLast(std::move(object));
}
inline void ListRemove(const ListRef& list, const std::shared_ptr<Object>& object) {
    list->remove(object);
}
inline int CountList(const ListRef& list) {
    return list->count();
}

// ---------------------------------------------------------------------------
// Embedded files
// ---------------------------------------------------------------------------

// Loaders find embedded files by the locator "incbin::" + path.
inline constexpr std::string_view kIncbinPrefix = "incbin::";

// Registers the file that the build placed inside the program under `path`
// (for instance "assets/images/enemy/enemy1.png"). False when the program
// holds no such file.
bool Incbin(const std::string& path);

// Registers bytes of the caller's under `path` (tests); the bytes must outlive
// every load from them and every sound playing from them.
void IncbinBytes(const std::string& path, const void* data, std::size_t size);

// The bytes registered under a locator ("incbin::path"), or an empty view.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
ByteView IncbinFind(std::string_view locator);

// Used by the build's generated table of built-in files.
struct BuiltInFile {
    const char* path;
    const unsigned char* begin;
    const unsigned char* end;
};
bool AddBuiltInFiles(const BuiltInFile* files, std::size_t count);

// ---------------------------------------------------------------------------
// Window and frames
// ---------------------------------------------------------------------------

// The window caption, read when Graphics opens the window.
extern std::string AppTitle;

// Opens the window (depth 0: windowed) and the audio device. A window that
// cannot be opened ends the program with one line on stderr and status 1.
void Graphics(int width, int height, int depth = 0, int rate = 60, int flags = 0);

// Presents the frame, paced to the rate given to Graphics: due times advance
// by 16, 17, 17 ms (at 60); a frame that is late is presented at once and the
// due time moves to now. Sleeps, never spins; no vsync.
void Flip(int sync = -1);

// True when the window was asked to close since the last query.
bool AppTerminate();

// Milliseconds since the system started, so each start of the program reads a
// different value (the virtual clock when headless).
std::int32_t MilliSecs();

// The process start: the working directory becomes the program's own folder.
void ChangeToProgramFolder(const char* argv0);

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

// A picture, loaded or made; the game holds it by its handle and hands it to
// the drawing calls and the picture test. What it keeps is the platform's
// own (image.h).
struct Image;
using ImageRef = std::shared_ptr<Image>;

// Picture flags: FILTEREDIMAGE smooths a picture drawn scaled or turned;
// MASKEDIMAGE makes black clear in pictures that have no alpha channel.
enum ImageFlags { FILTEREDIMAGE = 1, MASKEDIMAGE = 2 };

// Flags: -1 selects the defaults (masked, filtered). Pictures with an alpha
// channel keep it as stored. Null when the file is missing or not a PNG.
ImageRef LoadImage(const std::string& locator, int flags = -1);

// Builds a picture from straight-alpha RGBA bytes (tests, benchmarks).
ImageRef CreateImage(int width, int height, const std::uint8_t* rgba, const std::string& name = "");

// ---------------------------------------------------------------------------
// Drawing (the rasterizer; state persists across calls and frames)
// ---------------------------------------------------------------------------

enum BlendMode { MASKBLEND = 1, SOLIDBLEND = 2, ALPHABLEND = 3 };

void SetClsColor(int red, int green, int blue);
void Cls();
void SetColor(int red, int green, int blue);
void SetAlpha(float alpha);  // clamped to 0..1
void SetScale(float scaleX, float scaleY);
void SetRotation(float degrees);
void SetBlend(int mode);
// Pictures loaded after AutoMidHandle(1) get their handle at their centre.
void AutoMidHandle(int enable);

void GetColor(int& red, int& green, int& blue);
void GetClsColor(int& red, int& green, int& blue);
float GetAlpha();
void GetScale(float& scaleX, float& scaleY);
float GetRotation();

// The picture held at its handle on (x, y), scaled, turned, tinted, faded.
void DrawImage(const ImageRef& image, float x, float y, int frame = 0);
// The built-in 8 x 16 font, top-left corner of the first cell at (x, y).
// Characters wholly outside the framebuffer cost next to nothing.
void DrawText(std::string_view text, float x, float y);
void DrawLine(float x1, float y1, float x2, float y2, int drawLastPixel = 1);
// A filled ellipse inscribed in the box with top-left corner (x, y).
void DrawOval(float x, float y, float width, float height);

// Pixel-accurate overlap of two pictures at whole-pixel positions, both
// placed under the scale and rotation currently set for drawing. Texels count
// at alpha 128 or more.
bool ImagesCollide(const ImageRef& image1, int x1, int y1, int frame1, const ImageRef& image2, int x2, int y2,
                   int frame2);

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------

struct Sound;
using SoundRef = std::shared_ptr<Sound>;

enum SoundFlags { SOUND_LOOP = 1 };

// Loads a WAV (16-bit PCM) or an Ogg Vorbis file, decoded whole at load and
// converted once to the mix format: playing it decodes nothing. Null when it
// cannot.
SoundRef LoadSound(const std::string& locator, int flags = 0);
// Starts a new voice from the sound's start, alongside all that plays.
void PlaySound(const SoundRef& sound);

// What a loaded sound holds (tests): frames are sample pairs after
// conversion; sourceRate and sourceChannels are the file's own.
struct SoundInfo {
    std::string name;
    int sourceRate = 0;
    int sourceChannels = 0;
    std::size_t sourceFrames = 0;
    bool loop = false;
};
SoundInfo GetSoundInfo(const SoundRef& sound);

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

enum KeyCode { KEY_SPACE = 32, KEY_P = 80, KEY_ESCAPE = 27, KEY_UP = 38, KEY_DOWN = 40 };

// Presses since the last query of that key (a held key counts once).
int KeyHit(int key);
// Whether the key is held now.
bool KeyDown(int key);
// Forgets every count and held state; keys still held read released until
// pressed again.
void FlushKeys();

// ---------------------------------------------------------------------------
// Files and text
// ---------------------------------------------------------------------------

struct Stream;
using StreamRef = std::shared_ptr<Stream>;

// Opens an existing regular file (links followed) at its first byte without
// truncating it. Null when it cannot be opened or is no regular file (a
// folder, FIFO, socket or device, which is never opened at all); every
// operation below accepts null and does nothing.
StreamRef OpenFile(const std::string& path, int readable = 1, int writeable = 1);
// Bytes up to LF, NUL or the end of the file; CR dropped anywhere. "" at end.
std::string ReadLine(const StreamRef& stream);
bool Eof(const StreamRef& stream);
// The text's low 8 bits per character, then CR LF.
void WriteLine(const StreamRef& stream, std::string_view text);
void CloseStream(const StreamRef& stream);

// Rewriting a file whole or not at all. OpenRewrite opens an existing file as
// OpenFile(path, 1, 1) would (null when that fails), but the lines written to
// it wait, and the file stays as it was until CommitRewrite puts in its place
// the lines followed by the old bytes beyond them (what writing over it in
// place would leave), on the disk before they take the file's name: true.
// When any step fails, nothing is left behind and the file stays as it was:
// false. Where a new file in its place would lose something (the folder
// takes no new file; a new one would differ in owner, group, permissions or
// access list; the file has other names), the lines are written over the
// file in place instead, the part past its old end first: a full disk or the
// file-size limit still leaves the file as it was, though an I/O error partway
// can leave it part new. CloseStream instead of CommitRewrite drops the lines.
StreamRef OpenRewrite(const std::string& path);
bool CommitRewrite(const StreamRef& stream);

// Text to number: leading white space skipped, optional sign, "$" hex or "%"
// binary or decimal digits up to the first non-digit, wrapping in the width;
// no digits gives 0.
std::int32_t ToInt(std::string_view text);
std::int64_t ToLong(std::string_view text);

// ---------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------

void SeedRnd(std::int32_t seed);
// Uniform whole number between a and b, both included, bounds in either order.
std::int32_t Rand(std::int32_t a, std::int32_t b);
// Uniform real from the smaller bound up to, not including, the larger.
double Rnd(double a = 1.0, double b = 0.0);

// ---------------------------------------------------------------------------
// Headless backend (tests and benchmarks only; the program never calls it)
// ---------------------------------------------------------------------------

namespace headless {

inline constexpr int kWidth = 700;
inline constexpr int kHeight = 700;

// Selects the headless backend and resets every platform state (keys, clock,
// sound log, drawing state, frame count, registered files stay). Call before
// Graphics, which opens the headless audio device: it plays nothing, and
// runs at `audioRate` (1000 to 768000 Hz), as a sound card would.
void Use(int audioRate = 44100);
bool Active();

// The framebuffer: kWidth x kHeight pixels, 0x00RRGGBB.
const std::uint32_t* Framebuffer();
std::uint32_t Pixel(int x, int y);
// Writes the framebuffer as a PNG (looking at frames while developing).
bool SavePng(const std::string& path);

// Called inside every Flip after the frame is presented, with the number of
// frames presented so far (1 for the first). Key presses made here are taken
// in by the queries of the next frame.
void OnFlip(std::function<void(int frame)> script);
int FramesPresented();

// Key events, as a player would make them.
void PressKey(int key);
void ReleaseKey(int key);
void TapKey(int key);  // press and release
void FocusLost();
void FocusGained();
void RequestClose();

// The virtual clock: Flip never sleeps, it moves the clock to the due time.
std::int64_t NowMs();
void AdvanceMs(std::int64_t ms);  // simulates time spent working
// The virtual time at which each frame was presented.
const std::vector<std::int64_t>& PresentTimes();

// Every PlaySound call, in order.
struct PlayedSound {
    std::string name;  // the sound's locator
    int frame;         // frames presented before the call
};
const std::vector<PlayedSound>& PlayedSounds();

// Every drawing call of the frame being drawn, and of the last presented one.
struct DrawCall {
    enum Kind { kCls, kImage, kText, kLine, kOval } kind;
    std::string name;  // picture locator, or the text (its first 4096 characters)
    float x = 0, y = 0, width = 0, height = 0;
    float scaleX = 1, scaleY = 1, rotation = 0, alpha = 1;
    int red = 255, green = 255, blue = 255;
};
const std::vector<DrawCall>& CurrentDraws();
const std::vector<DrawCall>& LastFrameDraws();

}  // namespace headless
