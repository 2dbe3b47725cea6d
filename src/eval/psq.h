// Piece-square tables and the switches fixed at the start of every search.
#pragma once

void PrepareEval();
