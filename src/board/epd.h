// Positions in and out as EPD/FEN text, and board diagrams.
#pragma once

// Castling rights: K, Q, k, q or rook files (A-H, a-h), in any order.
void ReadEpd(const char* text);
void SetInitialPosition();
// Castling rights as K, Q, k, q where that names the rook and as the rook's
// file otherwise (X-FEN); as files always with shredder (Shredder-FEN).
const char* WriteEpd(bool shredder = false);
// Set while the game is Fischer random: K and Q then name the outermost rook
// on that side of the king (X-FEN) instead of needing the e-file king and a
// corner rook.
extern int fischer_random;
void PrintBoard();
const char* BoardDiagram();

// Called by every setup once the men, side to move, rights and material are in
// place and before the piece-square score is computed. The search installs
// here the clearing of what it remembers of earlier positions and the
// rebuilding of the piece-square tables for the new position.
void SetSetupHook(void (*hook)());
