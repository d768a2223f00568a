// The play screen's own layers: the backdrop with the orbit disc, the
// foreground, and the on-screen display of combo, score and clock.
#pragma once

namespace trovik {

void drawBackground();
void drawForeGround();
void gameDisplay();

}  // namespace trovik
