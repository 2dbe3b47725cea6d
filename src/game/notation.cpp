#include "game/notation.h"

#include <cstring>

#include "board/move_text.h"
#include "core/report.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"

const char* MoveTextWithCheck(Move move, int wtm) {
  static char buffer[40];
  if (!ShortMoveText(move, buffer)) return buffer;
  int king = wtm ? pos.w_king_sq : pos.b_king_sq;
  if (Attacked(king, 1 - wtm)) {
    Move list[MAX_MOVES];
    std::strcat(buffer, GenerateLegalMoves(list, wtm) == list ? "#" : "+");
  }
  std::strcat(buffer, " ");
  return buffer;
}

void WritePv(const Move* moves, int n, int wtm) {
  if (!report_open) return;
  for (int i = 0; i < n; i++) {
    if (!ValidMove(moves[i], wtm)) break;
    MakeMove(moves[i], 0, wtm);
    wtm = 1 - wtm;
    report << MoveTextWithCheck(moves[i], wtm);
  }
}

