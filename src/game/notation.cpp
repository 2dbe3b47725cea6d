/*
 * Turns moves into text and finds the check or mate sign by testing the position on the board.
 * MoveTextWithCheck expects its move already made, while PgnMoveText makes the move and takes it
 * back. Each returns its own static buffer, which its next call overwrites.
 */
#include "game/notation.h"

#include <cstring>

#include "board/move_text.h"
#include "core/report.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"

const char* CheckSign(int wtm) {
  int king = wtm ? pos.w_king_sq : pos.b_king_sq;
  if (!Attacked(king, 1 - wtm)) return "";
  Move list[MAX_MOVES];
  // The side is in check here, so an empty list, whose end equals its start, means mate.
  return GenerateLegalMoves(list, wtm) == list ? "#" : "+";
}

const char* MoveTextWithCheck(Move move, int wtm) {
  static char buffer[40];
  if (!ShortMoveText(move, buffer)) return buffer;
  std::strcat(buffer, CheckSign(wtm));
  std::strcat(buffer, " ");
  return buffer;
}

// The row of the saved state that PgnMoveText makes its move at: above the
// legal-move filter's, which the check test uses, and beyond every search ply.
constexpr int NOTATION_PLY = LEGAL_PLY + 1;

const char* PgnMoveText(Move move, int wtm) {
  static const char letters[] = " PNBRQK";
  static char buffer[40];
  int piece = Piece(move), from = From(move), to = To(move);
  char* p = buffer;
  if (const int side = CastlingSide(move)) {
    std::strcpy(buffer, side > 0 ? "O-O" : "O-O-O");
    p = buffer + std::strlen(buffer);
  } else {
    if (piece == PAWN) {
      if (Captured(move)) *p++ = (char)('a' + File(from));
    } else {
      *p++ = letters[piece & 7];
      // Which other men of the kind could go to the same square decides
      // what of the from-square is written.
      Move list[MAX_MOVES];
      Move* end = GenerateLegalMoves(list, wtm);
      bool rival = false, same_file = false, same_rank = false;
      for (Move* m = list; m < end; m++) {
        if (Piece(*m) != piece || To(*m) != to || From(*m) == from) continue;
        rival = true;
        if (File(From(*m)) == File(from)) same_file = true;
        if (Rank(From(*m)) == Rank(from)) same_rank = true;
      }
      // Knights on b1 and f3 give Nbd2; rooks on a1 and a5 share the file and give R1a3; rivals on
      // both file and rank bring out both.
      if (rival && (!same_file || same_rank)) *p++ = (char)('a' + File(from));
      if (rival && same_file) *p++ = (char)('1' + Rank(from));
    }
    if (Captured(move)) *p++ = 'x';
    *p++ = (char)('a' + File(to));
    *p++ = (char)('1' + Rank(to));
    if (Promotion(move)) {
      *p++ = '=';
      *p++ = letters[Promotion(move) & 7];
    }
  }
  SaveState(NOTATION_PLY);
  MakeMove(move, NOTATION_PLY, wtm);
  // This copy also writes the terminating zero, so it is needed even when the sign is empty.
  std::strcpy(p, CheckSign(1 - wtm));
  UnmakeMove(move, NOTATION_PLY, wtm);
  return buffer;
}

void WritePv(const Move* moves, int n, int wtm) {
  if (!report_open) return;
  for (int i = 0; i < n; i++) {
    // Validity depends on the board the earlier moves left, so the variation ends at the first
    // move rejected.
    if (!ValidMove(moves[i], wtm)) break;
    MakeMove(moves[i], 0, wtm);
    wtm = 1 - wtm;
    report << MoveTextWithCheck(moves[i], wtm);
  }
}

