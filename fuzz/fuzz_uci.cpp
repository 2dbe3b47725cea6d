// UCI sessions: the lines of the input run as one session whose input has
// ended. Every "go" gets a depth and a node limit so searches stay short;
// "quit" (which ends the program by design), table sizes ("Hash", up to
// 512 MB cleared per run), the book folder ("BookDir", where the master
// book may write its compiled file) and "Threads" (the threaded search is
// not repeatable, and has tests of its own under ThreadSanitizer) are left out. Afterwards the game record
// and the board must agree.
#include <cctype>
#include <cstdint>
#include <string>

#include "board/position.h"
#include "driver/uci.h"
#include "fuzz_util.h"
#include "game/game_record.h"
#include "movegen/position_check.h"

namespace {

bool MentionsLeftOutOption(std::string line) {
  for (char& c : line) c = (char)std::tolower((unsigned char)c);
  return line.find("hash") != std::string::npos || line.find("bookdir") != std::string::npos ||
         line.find("threads") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 8192) return 0;
  std::string text(reinterpret_cast<const char*>(data), size), session;
  size_t start = 0;
  int lines = 0;
  while (start < text.size() && lines < 40) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    lines++;
    // The driver's own reading of the command, so that no "quit" or "go"
    // slips past this filter in a form the driver still recognises.
    std::string word = UciCommandWord(line);
    if (word == "quit" || (word == "setoption" && MentionsLeftOutOption(line))) continue;
    if (word == "go") line += " depth 3 nodes 3000";
    session += line + "\n";
  }
  RunUciText(session);
  DropOutput();
  if (game.wtm != pos.wtm) FuzzFailure("game record and board disagree on the side to move", session);
  if (PositionIsValid(pos.wtm))
    if (const char* error = PositionError(pos.wtm)) FuzzFailure(error, session);
  return 0;
}
