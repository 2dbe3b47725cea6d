// Temporary-file bytes through the book builder: the written book must be
// complete, each cluster sorted by key with no key twice, filed under the
// cluster of its key, and "index.dat" must describe "book.bin" exactly. The
// listing goes to /dev/null: writing it would take most of the time.
#include <cstdint>
#include <string>

#include "book/book_builder.h"
#include "book/book_format.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 16 * 20000) return 0;
  const std::string dir = ScratchDir();
  const std::string temp = dir + "/temp.dat", book = dir + "/book.bin", index = dir + "/index.dat";
  WriteBytes(temp, data, size);
  int status = BuildBook(temp.c_str(), book.c_str(), index.c_str(), "/dev/null");
  DropOutput();
  if (status != 0) FuzzFailure("book building failed", std::to_string(status));

  const std::string b = ReadBytes(book), x = ReadBytes(index);
  if ((int)x.size() != INDEX_FILE_BYTES) FuzzFailure("index.dat has the wrong size", std::to_string(x.size()));
  if (b.size() % BOOK_RECORD_BYTES) FuzzFailure("book.bin not a whole number of records", "");
  const unsigned char* ib = reinterpret_cast<const unsigned char*>(x.data());
  const unsigned char* bb = reinterpret_cast<const unsigned char*>(b.data());
  int64_t expected_start = 0;
  for (int c = 0; c < BOOK_CLUSTERS; c++) {
    IndexEntry e = DecodeIndexEntry(ib + INDEX_ENTRY_BYTES * c);
    if (e.start != expected_start || e.size < 0 || e.size % BOOK_RECORD_BYTES)
      FuzzFailure("index entry does not follow the one before", std::to_string(c));
    uint64_t previous = 0;
    for (int at = e.start; at < e.start + e.size; at += BOOK_RECORD_BYTES) {
      if ((size_t)at + BOOK_RECORD_BYTES > b.size()) FuzzFailure("index points past book.bin", std::to_string(c));
      BookRecord r = DecodeBookRecord(bb + at);
      if (ComputeIndex(r.hashcode) != c) FuzzFailure("record filed under another cluster", std::to_string(c));
      if (at > e.start && r.hashcode <= previous) FuzzFailure("cluster not sorted or key twice", std::to_string(c));
      if (r.marker != BOOK_MARKER) FuzzFailure("marker missing", std::to_string(c));
      previous = r.hashcode;
    }
    expected_start += e.size;
  }
  if ((size_t)expected_start != b.size()) FuzzFailure("book.bin longer than its index", "");
  // Every record of the input is counted once.
  int64_t games = 0;
  for (size_t at = 0; at < b.size(); at += BOOK_RECORD_BYTES) {
    BookRecord r = DecodeBookRecord(bb + at);
    games += r.white_wins + r.black_wins + r.draws;
  }
  if (size / TEMP_RECORD_BYTES < 65535 && games != (int64_t)(size / TEMP_RECORD_BYTES))
    FuzzFailure("counts do not add up to the records read", std::to_string(games));
  return 0;
}
