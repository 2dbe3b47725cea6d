/*
 * Packs each record field by field at fixed byte offsets and unpacks it the same way, so struct
 * padding never reaches the files. Encoder and decoder of a record must keep the same offsets.
 */
#include "book/book_format.h"

#include <cstring>

#include "core/little_endian.h"

namespace {

void Put(unsigned char* out, uint64_t value, int bytes) { StoreLittleEndian(out, value, bytes); }
uint64_t Get(const unsigned char* in, int bytes) { return LoadLittleEndian(in, bytes); }

}  // namespace

void EncodeTempRecord(const TempRecord& r, unsigned char out[TEMP_RECORD_BYTES]) {
  // Zeroes bytes 9 to 15, which no field below sets.
  std::memset(out, 0, TEMP_RECORD_BYTES);
  Put(out, r.hashcode, 8);
  out[8] = (unsigned char)r.result;
}

TempRecord DecodeTempRecord(const unsigned char in[TEMP_RECORD_BYTES]) {
  TempRecord r;
  r.hashcode = Get(in, 8);
  // The cast restores the sign: -1 is stored as 0xFF and would otherwise read as 255.
  r.result = (int8_t)in[8];
  return r;
}

void EncodeBookRecord(const BookRecord& r, unsigned char out[BOOK_RECORD_BYTES]) {
  Put(out, r.hashcode, 8);
  Put(out + 8, r.white_wins, 2);
  Put(out + 10, r.black_wins, 2);
  Put(out + 12, r.draws, 2);
  // Ends at byte 18 (14 + 4), exactly BOOK_RECORD_BYTES.
  Put(out + 14, r.marker, 4);
}

BookRecord DecodeBookRecord(const unsigned char in[BOOK_RECORD_BYTES]) {
  BookRecord r;
  r.hashcode = Get(in, 8);
  r.white_wins = (uint16_t)Get(in + 8, 2);
  r.black_wins = (uint16_t)Get(in + 10, 2);
  r.draws = (uint16_t)Get(in + 12, 2);
  r.marker = (uint32_t)Get(in + 14, 4);
  return r;
}

void EncodeIndexEntry(const IndexEntry& e, unsigned char out[INDEX_ENTRY_BYTES]) {
  Put(out, (uint32_t)e.start, 4);
  Put(out + 4, (uint32_t)e.size, 4);
}

IndexEntry DecodeIndexEntry(const unsigned char in[INDEX_ENTRY_BYTES]) {
  IndexEntry e;
  // Get zero-extends, so the sign returns only through the 32-bit casts.
  e.start = (int32_t)(uint32_t)Get(in, 4);
  e.size = (int32_t)(uint32_t)Get(in + 4, 4);
  return e;
}
