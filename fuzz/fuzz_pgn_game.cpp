// PGN text through the whole-game reader, each game replayed as the
// annotation replays it: the words must be words, tags must write back to
// what was read, and the board must stay consistent.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "book/pgn_game.h"
#include "book/san.h"
#include "driver/uci.h"
#include "fuzz_util.h"
#include "game/game_record.h"
#include "game/notation.h"
#include "movegen/position_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  // Nothing is searched here: the set-ups need not clear the search's tables,
  // which took most of each run.
  SetSetupHook(nullptr);
  if (size > 65536) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  PgnGameReader reader(in);
  PgnGame g;
  int games = 0;
  while (reader.Next(&g)) {
    if (++games > 1000) FuzzFailure("more games than the input could hold", "");
    for (const std::string& w : g.moves) {
      if (w.empty() || w.size() > PGN_WORD_LIMIT) FuzzFailure("move word of a bad length", w);
      for (char c : w)
        if ((signed char)c <= 32 || std::strchr("{}();[]$!?.*", c)) FuzzFailure("move word holds a separator", w);
    }
    if (g.comments.size() != g.moves.size()) FuzzFailure("not one comment per move", "");
    for (const std::string& c : g.comments)
      if (c.size() > PGN_COMMENT_LIMIT || c.find('}') != std::string::npos || c.find('\n') != std::string::npos)
        FuzzFailure("comment of a bad length or holding a brace or line end", c);
    if (!g.result.empty() && g.result != "1-0" && g.result != "0-1" && g.result != "1/2-1/2" &&
        g.result != "*")
      FuzzFailure("unknown result", g.result);
    for (const auto& tag : g.tags) {
      if (tag.second.size() > PGN_TAG_VALUE_LIMIT) FuzzFailure("tag value beyond its limit", tag.first);
      // A tag written back reads as the same tag.
      std::istringstream again("[" + tag.first + " \"" + EscapeTagValue(tag.second) + "\"]\n*");
      PgnGameReader second(again);
      PgnGame copy;
      if (!second.Next(&copy) || copy.tags.size() != 1 || copy.tags[0] != tag)
        FuzzFailure("tag does not read back", tag.first + " = " + tag.second);
    }

    // Replay as the annotation does, writing each move as it would.
    std::string epd, why;
    const std::string* fen = g.Tag("FEN");
    if (fen && !NormalizeFen(*fen, &epd, &why)) continue;
    if (fen) ReadEpd(epd.c_str()); else SetInitialPosition();
    if (PositionProblem(pos.wtm)) continue;
    ResetGame(pos.wtm);
    int wtm = pos.wtm;
    for (const std::string& w : g.moves) {
      Move m = TestMove(w.c_str(), wtm);
      if (!m) break;
      std::string text = PgnMoveText(m, wtm);
      if (TestMove(text.c_str(), wtm) != m) FuzzFailure("move text does not read back", w + " -> " + text);
      PlayGivenMove(m);
      wtm = 1 - wtm;
      if (GameLength() >= 1000) break;
    }
    if (const char* error = PositionError(wtm)) FuzzFailure(error, WriteEpd());
    DropOutput();
  }
  DropOutput();
  return 0;
}
