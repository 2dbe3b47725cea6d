// Positions in and out as EPD/FEN text, and board diagrams.
#pragma once

void ReadEpd(const char* text);
void SetInitialPosition();
const char* WriteEpd();
void PrintBoard();
const char* BoardDiagram();

// Resets what the search remembers of earlier positions (every setup calls it).
void ResetSearchMemory();
