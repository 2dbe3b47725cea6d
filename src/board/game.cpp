#include "board/game.h"

// Placeholder until the game record lands.
int GameLength() { return 0; }
