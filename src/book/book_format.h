// The opening book's keys and its three record files: the temporary file of
// the PGN reader, "book.bin" and "index.dat". Every record is little-endian
// with a fixed size and is read and written byte for byte.
#pragma once
#include <cstdint>

// The book key of a move: the top 16 bits of the key of the position it is
// played from (its cluster) joined with the low 48 bits of the key it reaches.
inline uint64_t BookKey(uint64_t parent_key, uint64_t child_key) {
  return (parent_key & 0xFFFF000000000000ULL) | (child_key & 0x0000FFFFFFFFFFFFULL);
}
// The cluster of a book key, 0..65535.
inline int ComputeIndex(uint64_t hashcode) { return (int)(hashcode >> 48); }

constexpr int BOOK_CLUSTERS = 65536;

// Temporary file: 16 bytes per move, the book key, the result byte (1 White
// won, -1 Black won, 0 anything else) and 7 zero bytes.
constexpr int TEMP_RECORD_BYTES = 16;
struct TempRecord {
  uint64_t hashcode;
  int8_t result;
};
void EncodeTempRecord(const TempRecord& r, unsigned char out[TEMP_RECORD_BYTES]);
TempRecord DecodeTempRecord(const unsigned char in[TEMP_RECORD_BYTES]);

// "book.bin": 18 bytes per record, the clusters one after another, each in
// ascending key order.
constexpr int BOOK_RECORD_BYTES = 18;
constexpr uint32_t BOOK_MARKER = 666666;
struct BookRecord {
  uint64_t hashcode;
  uint16_t white_wins;
  uint16_t black_wins;
  uint16_t draws;
  uint32_t marker;
};
void EncodeBookRecord(const BookRecord& r, unsigned char out[BOOK_RECORD_BYTES]);
BookRecord DecodeBookRecord(const unsigned char in[BOOK_RECORD_BYTES]);

// "index.dat": 65536 entries of 8 bytes, the byte offset and byte length of
// each cluster in "book.bin" (signed 32-bit each).
constexpr int INDEX_ENTRY_BYTES = 8;
constexpr int INDEX_FILE_BYTES = BOOK_CLUSTERS * INDEX_ENTRY_BYTES;
struct IndexEntry {
  int32_t start;
  int32_t size;
};
void EncodeIndexEntry(const IndexEntry& e, unsigned char out[INDEX_ENTRY_BYTES]);
IndexEntry DecodeIndexEntry(const unsigned char in[INDEX_ENTRY_BYTES]);
