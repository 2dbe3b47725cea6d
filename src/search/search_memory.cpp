/*
 * Hooks tie the search's memory to the game: a position setup wipes it, while a played move only
 * ages the history.
 */
#include "search/search_memory.h"

#include "board/epd.h"
#include "board/move_text.h"
#include "eval/eval.h"
#include "eval/pawn_hash.h"
#include "eval/psq.h"
#include "game/game_record.h"
#include "movegen/make.h"
#include "search/hash.h"
#include "search/order.h"
#include "search/search.h"
#include "search/threads.h"

void ResetSearchMemory() {
  lazy_margin = 2000;
  ClearHT();
  ClearPawnHash();
  ClearHistory();
  // Only bumps a generation counter; each helper clears its own tables when its next search
  // starts.
  ForgetHelperMemory();
}

static void OnSetup() {
  ResetSearchMemory();
  PrepareEval();
}

static void PrintSearchedLine(int ply) {
  // The loop includes last, so ply 128 must clamp to 127.
  int last = ply < PV_ROWS ? ply : PV_ROWS - 1;
  for (int i = 0; i <= last; i++) PrintMove(current_line[i]);
}

void InitSearch() {
  SetSetupHook(OnSetup);
  SetPlayedMoveHook(AgeHistory);
  SetLinePrinter(PrintSearchedLine);
}
