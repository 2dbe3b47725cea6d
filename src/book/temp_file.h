// The writer of the temporary book file: one 16-byte record per move,
// collected in blocks and written a block at a time.
#pragma once
#include <cstdint>
#include <cstdio>

#include "book/book_format.h"

constexpr int TEMP_BLOCK_RECORDS = 16384;

// The result byte of a game from the text that starts at its result: 1 when
// it contains "1-0", otherwise -1 when it contains "0-1", otherwise 0.
int8_t ResultByte(const char* result_tail);

class TempFile {
 public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates or truncates the file; false when it cannot be created.
  bool Open(const char* filename);
  // Appends the record of a move from the position keyed parent_key to the
  // one keyed child_key, writing the waiting block first when it is full.
  // False once a write has failed.
  bool Add(uint64_t parent_key, uint64_t child_key, int8_t result);
  // Writes the waiting records in one write.
  bool Flush();
  // Flushes and closes; false when anything written was lost.
  bool Close();
  bool Failed() const { return failed_; }

  int count;  // records waiting in the block

 private:
  std::FILE* file_;
  unsigned char* block_;
  bool failed_;
};
