// "book.bin" and "index.dat" bytes through the book probe of the initial
// position and of the position after 1. e4. The input holds a flag byte, the
// index entries of the two probed clusters and then the book's records; a
// record whose first byte is odd gets the real key of a legal move (chosen by
// its second byte; White's first moves, or Black's replies to 1. e4 when bit 1
// is set), so that the fuzzer reaches the records that match.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/epd.h"
#include "board/position.h"
#include "book/book.h"
#include "book/book_format.h"
#include "core/settings.h"
#include "fuzz_util.h"
#include "game/game_record.h"
#include "movegen/make.h"

namespace {

uint64_t KeyOfLegalMove(int choice, int wtm) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  int n = (int)(end - list);
  if (n == 0) return 0;
  uint64_t parent = pos.hash_key;
  SaveState(0);
  MakeMove(list[choice % n], 0, wtm);
  uint64_t child = pos.hash_key;
  UnmakeMove(list[choice % n], 0, wtm);
  return BookKey(parent, child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size < 1 + 2 * INDEX_ENTRY_BYTES || size > 65536) return 0;
  SetInitialPosition();
  ResetGame(WHITE);
  const uint64_t initial_key = pos.hash_key;
  PlayMove(E2, E4, 0);
  const uint64_t key_after_e4 = pos.hash_key;
  std::vector<uint64_t> black_keys;
  for (int i = 0; i < 20; i++) black_keys.push_back(KeyOfLegalMove(i, BLACK));
  TakeBack();

  // Only the two probed entries differ between runs and both are written
  // whole every time, so one table serves every run.
  static std::vector<unsigned char> index(INDEX_FILE_BYTES, 0);
  const size_t first = INDEX_ENTRY_BYTES * ComputeIndex(initial_key);
  const size_t second = INDEX_ENTRY_BYTES * ComputeIndex(key_after_e4);
  std::memcpy(&index[first], data + 1, INDEX_ENTRY_BYTES);
  std::memcpy(&index[second], data + 1 + INDEX_ENTRY_BYTES, INDEX_ENTRY_BYTES);
  size_t index_length = index.size();
  if (data[0] & 1) index_length = (size_t)data[0] * 2053 % index.size();  // a short index file

  std::vector<unsigned char> book(data + 1 + 2 * INDEX_ENTRY_BYTES, data + size);
  for (size_t at = 0; at + BOOK_RECORD_BYTES <= book.size(); at += BOOK_RECORD_BYTES) {
    if (!(book[at] & 1)) continue;
    BookRecord r = DecodeBookRecord(&book[at]);
    r.hashcode = book[at] & 2 ? black_keys[book[at + 1] % black_keys.size()] : KeyOfLegalMove(book[at + 1], WHITE);
    EncodeBookRecord(r, &book[at]);
  }
  const std::string dir = ScratchDir();
  WriteBytes(dir + "/index.dat", index.data(), index_length);
  WriteBytes(dir + "/book.bin", book.data(), book.size());

  use_books = 1;
  position_edited = data[0] & 2 ? 1 : 0;
  analyze_mode = data[0] & 4 ? 1 : 0;
  SetBookRandomStart(data[0]);
  std::vector<std::string> messages;
  OpenBook((dir + "/book.bin").c_str(), (dir + "/index.dat").c_str(), &messages);
  Move m = BookMove(WHITE);
  if (m && !IsLegalMove(m, WHITE)) FuzzFailure("book move not legal", "initial position");
  PlayMove(E2, E4, 0);
  m = BookMove(BLACK);
  if (m && !IsLegalMove(m, BLACK)) FuzzFailure("book move not legal", "after 1. e4");
  analyze_mode = 0;
  position_edited = 0;
  DropOutput();
  return 0;
}
