// The record of the game being played, and moves as text.
#pragma once
#include "board/position.h"

int GameLength();
