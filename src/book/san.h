// Move tokens in standard algebraic notation, as PGN games and EPD "bm"
// operations write them.
#pragma once
#include "board/position.h"

// The move of side wtm (1 White, 0 Black) that the token names in the current
// position, or 0 when it names none. Reads nothing but the token and the
// position, so any reader of move text can use it. Every token is echoed
// first ("Test move : [token]"); a token that is not a move gets a line
// "move <token> is not valid", except a game result, which is returned as 0
// silently. Only the first word of the token is read; check, mate and
// annotation marks after the move are ignored. A promotion honours its
// letter ("e8=N", "e8N"); without one it is the queen promotion. Castling may
// carry a check or mate sign ("O-O+"); zeros ("0-0") are not castling.
Move TestMove(const char* token, int wtm);

// Searches of a 0-terminated list of legal moves for the first move of the
// piece type to the square, coming from the square `from` (-1 for any), from
// the rank or from the file given. promotion 0 takes any promotion field,
// otherwise the field must equal it. When none matches, the board, what was
// searched for and the list are printed, and 0 is returned.
Move FindMove(const Move* list, int from, int to, int piece, int promotion = 0);
Move FindMoveRank(const Move* list, int rank, int to, int piece, int promotion = 0);
Move FindMoveFile(const Move* list, int file, int to, int piece, int promotion = 0);
