// EPD/FEN text: set-up, text and diagram out, evaluation, and perft 2 that
// must leave the position record exactly as it found it.
#include <cstdint>
#include <cstring>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "core/score.h"
#include "eval/eval.h"
#include "eval/psq.h"
#include "fuzz_util.h"
#include "movegen/perft.h"
#include "movegen/position_check.h"

// Nothing here searches, so setups only prepare the evaluation: clearing the
// hash tables on every input would cost half the run time.
static void PrepareOnly() { PrepareEval(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  SetSetupHook(PrepareOnly);
  if (size > 4096) return 0;
  std::string text = InputText(data, size);
  fischer_random = size % 2;
  ReadEpd(text.c_str());
  const int wtm = pos.wtm;
  if (wtm != 0 && wtm != 1) FuzzFailure("side to move out of range", text);
  std::string written = WriteEpd();
  BoardDiagram();
  DropOutput();
  if (!PositionIsValid(wtm)) return 0;
  if (const char* error = PositionError(wtm)) FuzzFailure(error, text);

  Evaluate(-INF_SCORE, INF_SCORE, 0, wtm);
  Position before;
  std::memcpy(&before, &pos, sizeof pos);
  Perft(2, wtm);
  if (std::memcmp(&before, &pos, sizeof pos) != 0) FuzzFailure("perft did not restore the position", text);

  // What the engine writes it must read back as the same position, in both
  // castling forms (KQkq or files, and files only); half the inputs are read
  // as Fischer random, where KQkq name the outermost rooks.
  std::string shredder = WriteEpd(true);
  for (const std::string& out : {written, shredder}) {
    ReadEpd(out.c_str());
    if (std::memcmp(before.sq, pos.sq, sizeof pos.sq) != 0 || before.wtm != pos.wtm ||
        before.castle != pos.castle || before.ep_square != pos.ep_square ||
        std::memcmp(before.castle_rook, pos.castle_rook, sizeof pos.castle_rook) != 0 ||
        before.chess960 != pos.chess960)
      FuzzFailure("written EPD reads back differently", text + "\n" + out);
  }
  fischer_random = 0;
  DropOutput();
  return 0;
}
