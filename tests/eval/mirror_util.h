// Colour mirrors of positions: the board flipped top to bottom, White and Black
// exchanged, the other side to move. A sound evaluation scores a position and its
// mirror the same for the side to move.
#pragma once
#include <string>

// The mirror of EPD or FEN text (board, side, castling, en passant; the rest is dropped).
std::string MirrorFen(const std::string& fen);

// Mirrors the current position in place, with everything the evaluation reads
// besides it: the piece-square tables and the lost-castling switches are mirrored
// too, so a position reached by moves (has-castled flags included) can be checked
// against its mirror without a new setup. Applying it twice restores the original.
void MirrorPosition();
