// xboard sessions: up to 40 lines queued as the main loop queues them, then
// executed in order. Searches are kept to three plies; "quit" (which ends the
// program by design), large "hash" and "memory" requests, the options that
// size the table or name the book folder (where the master book may write its
// compiled file) and the thread count ("cores", "option Threads": the threaded
// search is not repeatable, and has tests of its own) are left out.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/settings.h"
#include "driver/input.h"
#include "driver/protocol_options.h"
#include "driver/xboard.h"
#include "fuzz_util.h"
#include "game/game_record.h"
#include "movegen/position_check.h"
#include "search/iterate.h"
#include "search/time_control.h"

namespace {

constexpr int MAX_LINES = 40;
constexpr int FUZZ_DEPTH = 3;

// A fixed depth and no clock in every search the interpreter starts.
void KeepSearchesShort() {
  sd_depth = FUZZ_DEPTH;
  st_hundredths = 0;
  level_given = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 8192) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && (int)lines.size() < MAX_LINES) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line = line.substr(0, std::strlen(line.c_str()));  // a C line ends at its first NUL
    if (line.size() >= (size_t)BUF_SIZE - 1 || line == "quit") continue;
    if (line.compare(0, 4, "hash") == 0) line = "hash 1";
    if (line.compare(0, 6, "memory") == 0) line = "memory 1";
    if (line.compare(0, 11, "option Hash") == 0 || line.compare(0, 14, "option BookDir") == 0 ||
        line.compare(0, 14, "option Threads") == 0 || line.compare(0, 5, "cores") == 0)
      continue;
    lines.push_back(line);
  }

  ResetInput();
  protocol_version = 1;
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
  multi_pv_option = 1;
  KeepSearchesShort();
  ExecuteCommand("new");
  KeepSearchesShort();
  for (const std::string& line : lines) AddToQueue(line.c_str());
  while (!input_queue.empty()) {
    KeepSearchesShort();
    ProcessQueueLine();
  }
  DropOutput();

  if (move_overhead_ms < MOVE_OVERHEAD_MIN || move_overhead_ms > MOVE_OVERHEAD_MAX)
    FuzzFailure("move overhead out of range", text);
  if (game.wtm != game_wtm) FuzzFailure("game record and interpreter disagree on the side to move", text);
  if (PositionIsValid(game_wtm))
    if (const char* error = PositionError(game_wtm)) FuzzFailure(error, text);
  return 0;
}
