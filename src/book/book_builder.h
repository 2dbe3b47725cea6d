// Building the opening book files from the temporary book file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "book/book_format.h"

constexpr int BOOK_BATCH_RECORDS = 5000;
// The largest "book.bin" that index.dat's signed 32-bit offsets can address.
constexpr int64_t MAX_BOOK_BYTES = 2147483647;

// A growable array of book records, sorted ascending by key, one record per
// key. Its records are allocated on the first insertion (`grow` of them) and
// the array grows by `grow` records whenever it is full. A list that cannot
// get memory returns nullptr / false and stays as it was.
class BookList {
 public:
  BookList() = default;
  ~BookList();
  BookList(const BookList&) = delete;
  BookList& operator=(const BookList&) = delete;

  bool Grow(int amount);
  // Room for one more record at the end; the new record is zeroed.
  BookRecord* Append();
  // The record of the key, inserted with zero counters at its sorted place
  // when absent.
  BookRecord* FindOrInsert(uint64_t hashcode);
  // Adds the record's three counters to the record of its key (each capped at
  // 65535) and marks it as a written book record.
  bool AddRecord(const BookRecord& record);

  BookRecord* data = nullptr;
  int count = 0;
  int size = 0;
  int grow = 5;
};

// Reads the temporary file in batches of 5000 records, merges the records by
// key into 65536 clusters and writes book_name, index_name and the listing
// stats_name. The book files are written under temporary names and renamed
// when both are complete, so a failure never leaves a new "book.bin" without
// its "index.dat". Returns the exit status: 0, or 1 after a message when the
// temporary file cannot be read, memory runs out, the book would exceed
// max_book_bytes, or a book file cannot be written.
int BuildBook(const char* temp_name, const char* book_name, const char* index_name,
              const char* stats_name = "stats.txt", int64_t max_book_bytes = MAX_BOOK_BYTES);

// The allocator of the lists (std::realloc unless replaced); lets a test make
// memory run out. nullptr restores the default.
void SetBookRealloc(void* (*realloc_function)(void*, size_t));
