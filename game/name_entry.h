// The name entry: three characters picked with Up, Down and Space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace trovik {

class tNameEntry {
public:
    std::int32_t currentLetter = 65;  // 'A'
    std::string letter1, letter2, letter3;
    std::int32_t position = 1;

    void update();
};

// The picker of the current qualifying run; none before the first.
extern std::shared_ptr<tNameEntry> nameEntry;

void enterYourName();

}  // namespace trovik
