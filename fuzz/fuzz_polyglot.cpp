// Polyglot book files through the reader and the probe of three positions:
// the initial one, the one after 1. e4 and one where both sides may castle.
// The first input byte holds flags (bit 0: the file shrinks to half its size
// once opened); the rest is the file, except that an entry whose first byte is
// odd gets the key of one of the three positions (chosen by its second byte),
// so that the fuzzer reaches entries that match. Every move the probe returns
// must be legal.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/epd.h"
#include "book/polyglot.h"
#include "fuzz_util.h"
#include "movegen/make.h"

namespace {

const char* const positions[3] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq -",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size < 1 || size > 65536) return 0;
  static uint64_t keys[3];
  static bool keyed = false;
  if (!keyed) {
    for (int i = 0; i < 3; i++) {
      ReadEpd(positions[i]);
      keys[i] = PolyglotKey(pos.wtm);
    }
    keyed = true;
  }
  std::vector<unsigned char> file(data + 1, data + size);
  for (size_t at = 0; at + POLYGLOT_ENTRY_BYTES <= file.size(); at += POLYGLOT_ENTRY_BYTES) {
    if (!(file[at] & 1)) continue;
    uint64_t key = keys[file[at + 1] % 3];
    for (int i = 0; i < 8; i++) file[at + i] = (unsigned char)(key >> (56 - 8 * i));
  }
  static const std::string name = "/tmp/fuzz_polyglot_" + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  std::vector<std::string> messages;
  OpenPolyglotBook(name, &messages);
  if (data[0] & 1) {
    if (truncate(name.c_str(), (off_t)(file.size() / 2)) != 0) std::perror("truncate");
  }
  SetPolyglotRandomStart(data[0]);
  for (const char* fen : positions) {
    ReadEpd(fen);
    const int wtm = pos.wtm;
    Move m = PolyglotBookMove(wtm);
    if (m) {
      Move list[MAX_MOVES];
      Move* end = GenerateLegalMoves(list, wtm);
      if (std::find(list, end, m) == end) FuzzFailure("the polyglot book played an illegal move", fen);
    }
  }
  OpenPolyglotBook("", &messages);
  DropOutput();
  return 0;
}
