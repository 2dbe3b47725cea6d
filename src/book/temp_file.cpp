/*
 * Gathers records in a memory block and writes it out when full or on request. Open must come
 * first, since flushing records without a file counts as a failure, and a failure sticks until the
 * next Open.
 */
#include "book/temp_file.h"

#include <cstring>

int8_t ResultByte(const char* result_tail) {
  if (std::strstr(result_tail, "1-0")) return 1;
  if (std::strstr(result_tail, "0-1")) return -1;
  // A draw, "1/2-1/2", holds neither string and ends here.
  return 0;
}

TempFile::TempFile()
    : count(0), file_(nullptr), block_(new unsigned char[TEMP_BLOCK_RECORDS * TEMP_RECORD_BYTES]), failed_(false) {}

TempFile::~TempFile() {
  if (file_) std::fclose(file_);
  delete[] block_;
}

bool TempFile::Open(const char* filename) {
  if (file_) std::fclose(file_);
  count = 0;
  failed_ = false;
  file_ = std::fopen(filename, "wb");
  return file_ != nullptr;
}

bool TempFile::Add(uint64_t parent_key, uint64_t child_key, int8_t result) {
  if (count == TEMP_BLOCK_RECORDS && !Flush()) return false;
  TempRecord r;
  r.hashcode = BookKey(parent_key, child_key);
  r.result = result;
  EncodeTempRecord(r, block_ + (size_t)count * TEMP_RECORD_BYTES);
  count++;
  return !failed_;
}

bool TempFile::Flush() {
  if (count > 0 && !failed_) {
    size_t bytes = (size_t)count * TEMP_RECORD_BYTES;
    if (!file_ || std::fwrite(block_, 1, bytes, file_) != bytes) failed_ = true;
  }
  // Reset even after a failure, so that Add never writes past the block.
  count = 0;
  return !failed_;
}

bool TempFile::Close() {
  Flush();
  if (file_) {
    // Closing writes out what stdio still buffers, so an error may first show here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}
