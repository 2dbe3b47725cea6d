// PGN text through the reader into a temporary book file: every record must
// be a well-formed 16-byte record, and the board must stay consistent.
#include <cstdint>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "book/book_format.h"
#include "book/pgn.h"
#include "fuzz_util.h"
#include "movegen/position_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 65536) return 0;
  const std::string pgn = ScratchDir() + "/games.pgn", temp = ScratchDir() + "/temp.dat";
  WriteBytes(pgn, data, size);
  SetInitialPosition();  // a file without games leaves this one in place
  int status = ConvertPgn(pgn.c_str(), temp.c_str(), 12);
  DropOutput();
  if (status != 0) FuzzFailure("conversion failed on a readable file", std::to_string(status));

  const std::string bytes = ReadBytes(temp);
  if (bytes.size() % TEMP_RECORD_BYTES) FuzzFailure("temp file not a whole number of records", "");
  for (size_t at = 0; at < bytes.size(); at += TEMP_RECORD_BYTES) {
    const unsigned char* r = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    if (r[8] != 0 && r[8] != 1 && r[8] != 0xff) FuzzFailure("result byte out of range", "");
    for (int i = 9; i < TEMP_RECORD_BYTES; i++)
      if (r[i]) FuzzFailure("padding byte not zero", "");
  }
  // The reader makes moves on the board without keeping pos.wtm, so the
  // record must be consistent for one of the two sides.
  const char* white_error = PositionError(WHITE);
  const char* black_error = PositionError(BLACK);
  if (white_error && black_error) FuzzFailure(white_error, black_error);
  return 0;
}
