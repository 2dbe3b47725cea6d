// Positions in and out as EPD/FEN text, and board diagrams.
#pragma once

void ReadEpd(const char* text);
void SetInitialPosition();
const char* WriteEpd();
void PrintBoard();
const char* BoardDiagram();

// Called by every setup once the men, side to move, rights and material are in
// place and before the piece-square score is computed. The search installs
// here the clearing of what it remembers of earlier positions and the
// rebuilding of the piece-square tables for the new position.
void SetSetupHook(void (*hook)());
