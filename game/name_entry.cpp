// The name entry: after a run that reached the table, the player picks three
// characters from 0-9, the signs : to @ and A-Z with Up and Down, fixing each
// with Space. The third Space enters the run into the table and moves on to
// the score table.
//
// Relies on: display (setDisplay), media (imageBackgroundScoreEntry), run
// state (score), the score table (playerName, checkHighScore), the screen
// state.
#include "name_entry.h"

#include "display.h"
#include "main.h"
#include "media.h"
#include "platform.h"
#include "run.h"
#include "score_table.h"

namespace trovik {

std::shared_ptr<tNameEntry> nameEntry;

namespace {

constexpr std::int32_t kFirstChar = 48;  // '0'
constexpr std::int32_t kLastChar = 90;   // 'Z'

std::string charOf(std::int32_t code) {
    return std::string(1, static_cast<char>(code));
}

}  // namespace

void tNameEntry::update() {
    // Only whether a key was hit counts, not how often. The wrap follows both
    // steps, so Up and Down together leave the character as it was.
    if (KeyHit(KEY_UP)) currentLetter += 1;
    if (KeyHit(KEY_DOWN)) currentLetter -= 1;
    if (currentLetter > kLastChar) currentLetter = kFirstChar;
    if (currentLetter < kFirstChar) currentLetter = kLastChar;

    if (KeyHit(KEY_SPACE)) {
        switch (position) {
            case 1:
                letter1 = charOf(currentLetter);
                break;
            case 2:
                letter2 = charOf(currentLetter);
                break;
            case 3:
                letter3 = charOf(currentLetter);
                playerName = letter1 + letter2 + letter3;
                checkHighScore();
                gameState = stateScoreTable;
                break;
            default:
                break;
        }
        // The next position starts at the character just fixed.
        position += 1;
    }

    setDisplay(1, 1, 0, 1);
    DrawImage(imageBackgroundScoreEntry, 350, 350);
    setDisplay(3, 3, 0, 0.8f);
    DrawText("SCORE: ", 250, 410);
    DrawText(std::to_string(score), 250, 450);

    std::string name;
    switch (position) {
        case 1:
            name = charOf(currentLetter) + "--";
            break;
        case 2:
            name = letter1 + charOf(currentLetter) + "-";
            break;
        case 3:
            name = letter1 + letter2 + charOf(currentLetter);
            break;
        default:
            break;  // the name is entered: this last frame shows none
    }
    setDisplay(6, 6, 0, 0.8f);
    DrawText(name, 250, 300);
}

void enterYourName() {
    // The screen is only reached through a qualifying run, which always makes
    // a picker; without one there is nothing to step.
    if (nameEntry) nameEntry->update();
}

}  // namespace trovik
