// Moves as text: short algebraic, the long diagnostic form and coordinates.
#pragma once
#include "board/position.h"

// Short algebraic text without disambiguation, ending in a space.
const char* MoveText(Move move);
// The short text without the space into out (at least 32 bytes); false, with
// a complaint in out, when the piece or promotion field is out of range.
bool ShortMoveText(Move move, char* out);
// Long diagnostic form on standard output, no line end.
void PrintMove(Move move);
// PrintMove for each move of a zero-terminated list.
void PrintMoveList(const Move* moves);
// Coordinate text ("e2e4", "e7e8q") in a static buffer.
const char* CoordinateText(Move move);
// The same with castling written as the king taking its rook, as UCI's
// Fischer random mode asks: the usual game's e1g1 reads e1h1. Reads
// pos.chess960, which holds for the whole game the position belongs to.
const char* KingTakesRookText(Move move);

// 1 for a text that starts with O-O, -1 for O-O-O (o or 0 for the letter
// too), 0 for any other; check and annotation marks may follow, then the end
// of the text or a blank.
int CastlingTextSide(const char* text);

// The piece a promotion letter names (n, b, r or q, in either case); 0 for
// any other character.
int PromotionPiece(char c);
// The length of the coordinate move that starts the text: 5 with a promotion
// letter after it, 4 without, 0 when the text starts with no coordinates.
int CoordinateMoveLength(const char* text);
