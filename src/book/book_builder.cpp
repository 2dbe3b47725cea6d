/*
 * Turns the temporary file of keys and results into a sorted, clustered book with its index.
 * BuildBook reads a batch, sorts it, collapses equal keys in one list, then merges each collapsed
 * record into the list of its cluster. When the input ends, WriteBook walks the clusters in order,
 * derives the offsets from their counts, writes both files under temporary names and renames them
 * into place. A list that runs out of memory reports it upwards and ends the build before an
 * output file is opened.
 */
#include "book/book_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/assert.h"
#include "core/output.h"
#include "core/progress.h"

namespace {

// Memory from a replacement must suit std::free, which the list destructor calls whatever
// allocator is set.
void* (*book_realloc)(void*, size_t) = std::realloc;

// Saturates instead of wrapping: the sum is formed in unsigned, so 65530 + 10 gives 65540 and is
// stored as 65535, where a 16-bit wrap would leave 4.
void AddCapped(uint16_t& counter, unsigned amount) {
  unsigned sum = counter + amount;
  counter = (uint16_t)(sum > 65535 ? 65535 : sum);
}

}  // namespace

void SetBookRealloc(void* (*realloc_function)(void*, size_t)) {
  book_realloc = realloc_function ? realloc_function : std::realloc;
}

BookList::~BookList() { std::free(data); }

// Adds amount zeroed records of capacity; count is untouched. data and size change only after the
// reallocation succeeded, since a failed realloc leaves the old block allocated. After a success,
// pointers taken into the list earlier may be stale.
bool BookList::Grow(int amount) {
  if (!(amount > 0)) AssertFailed("amount > 0", __FILE__, __LINE__);
  void* grown = book_realloc(data, (size_t)(size + amount) * sizeof(BookRecord));
  if (!grown) return false;
  data = (BookRecord*)grown;
  std::memset((void*)(data + size), 0, (size_t)amount * sizeof(BookRecord));
  size += amount;
  return true;
}

BookRecord* BookList::Append() {
  if (count == size && !Grow(grow)) return nullptr;
  if (!(count < size)) AssertFailed("count < size", __FILE__, __LINE__);
  BookRecord* r = &data[count++];
  *r = BookRecord{};
  return r;
}

BookRecord* BookList::FindOrInsert(uint64_t hashcode) {
  // In an empty list both bounds are the same null pointer, so the search ends at once and Append
  // makes the first allocation.
  BookRecord* end = data + count;
  BookRecord* at = std::lower_bound(data, end, hashcode,
                                    [](const BookRecord& r, uint64_t key) { return r.hashcode < key; });
  if (at != end && at->hashcode == hashcode) return at;
  // Kept as an index because it stays valid when the block moves. With keys 10, 20, 40 and a new
  // key 30, place is 2; Append raises count to 4, one record (4 - 1 - 2) shifts from slot 2 to
  // slot 3, and slot 2 takes the new key. For a key above all others the shift has length zero.
  int place = (int)(at - data);
  if (!Append()) return nullptr;  // may move the records
  std::memmove((void*)(data + place + 1), (void*)(data + place), (size_t)(count - 1 - place) * sizeof(BookRecord));
  data[place] = BookRecord{};
  data[place].hashcode = hashcode;
  return &data[place];
}

// Merging is a capped addition, so batches may arrive in any order. The marker is set each time
// because a record just inserted has it at zero.
bool BookList::AddRecord(const BookRecord& record) {
  BookRecord* r = FindOrInsert(record.hashcode);
  if (!r) return false;
  AddCapped(r->white_wins, record.white_wins);
  AddCapped(r->black_wins, record.black_wins);
  AddCapped(r->draws, record.draws);
  r->marker = BOOK_MARKER;
  return true;
}

namespace {

// Takes about 2 MB with 8-byte pointers even before the first record, so BuildBook puts it on the
// heap.
struct Clusters {
  BookList list[BOOK_CLUSTERS];
  IndexEntry index[BOOK_CLUSTERS];
};

// The listing has 65536 lines: they are put together by hand, which is
// several times faster than formatted printing.
char* Append(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

// Digits come out lowest first and are copied back in reverse; the do loop makes 0 print as one
// digit. Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude has no
// signed form. No terminating NUL is written: the returned end pointer marks the length.
char* Decimal(char* out, int64_t value) {
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  uint64_t v = negative ? 0 - (uint64_t)value : (uint64_t)value;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  return out;
}

char* Decimal(char* out, const char* text, int64_t value) { return Decimal(Append(out, text), value); }

// stats.txt takes the failure messages of the writer; they also go to the
// console, since a failed build must not look like a finished one.
void Report(std::FILE* stats, const std::string& message) {
  if (stats) std::fprintf(stats, "%s\n", message.c_str());
  std::cout << message << std::endl;
}

// A listing that cannot be opened or closed turns the status to 1 but the book is still written.
// Failures of the book or index go through fail and end the function.
int WriteBook(Clusters& book, const char* book_name, const char* index_name, const char* stats_name) {
  int status = 0;
  std::FILE* stats = std::fopen(stats_name, "w");
  if (!stats) {
    std::cout << "Cannot open " << stats_name << " for writing" << std::endl;
    status = 1;
  }
  if (stats) std::fprintf(stats, "INDEX :\n");
  int64_t offset = 0, total = 0;
  int largest = 0;
  for (int i = 0; i < BOOK_CLUSTERS; i++) {
    int n = book.list[i].count;
    // Offsets are running sums: counts 2, 0, 3 give starts 0, 36, 36 and sizes 36, 0, 54. The
    // casts to 32 bits hold because BuildBook has already checked the total against its limit, by
    // default the largest int32_t.
    book.index[i].start = (int32_t)offset;
    book.index[i].size = BOOK_RECORD_BYTES * n;
    if (stats) {
      // Even a 19-digit offset needs only 53 characters: 16 of fixed text and tab, the newline
      // aside, would still leave room for the cluster number and the size.
      char line[64];
      char* end = Decimal(Decimal(Decimal(Append(line, "\t"), i), " start = ", (int64_t)offset), " size = ", n);
      *end++ = '\n';
      std::fwrite(line, 1, (size_t)(end - line), stats);
    }
    offset += (int64_t)BOOK_RECORD_BYTES * n;
    total += n;
    largest = std::max(largest, n);
  }
  if (stats) std::fprintf(stats, "%lld unique positions\n%d max cluster size\n", (long long)total, largest);

  std::string index_new = std::string(index_name) + ".new";
  std::string book_new = std::string(book_name) + ".new";
  // Returns 1 so that callers can leave with its result. Removing a file that was not created yet
  // merely fails, and that is ignored.
  auto fail = [&](const std::string& message) {
    Report(stats, message);
    std::remove(index_new.c_str());
    std::remove(book_new.c_str());
    if (stats) std::fclose(stats);
    return 1;
  };

  std::FILE* index = std::fopen(index_new.c_str(), "wb");
  if (!index) return fail(std::string("Cannot open index for opening book ") + index_name);
  {
    std::vector<unsigned char> bytes(INDEX_FILE_BYTES);
    for (int i = 0; i < BOOK_CLUSTERS; i++) EncodeIndexEntry(book.index[i], &bytes[(size_t)i * INDEX_ENTRY_BYTES]);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), index) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its failure counts as a write error
    // too.
    if (std::fclose(index) != 0) ok = false;
    if (!ok) return fail(std::string("Cannot write index for opening book ") + index_name);
  }

  std::FILE* out = std::fopen(book_new.c_str(), "wb");
  if (!out) return fail(std::string("Cannot open opening book ") + book_name + " for writing");
  {
    // One buffer sized for the largest cluster serves them all; the extra byte keeps it non-empty
    // when the book has no records.
    std::vector<unsigned char> bytes((size_t)largest * BOOK_RECORD_BYTES + 1);
    bool ok = true;
    for (int i = 0; i < BOOK_CLUSTERS && ok; i++) {
      const BookList& list = book.list[i];
      for (int x = 0; x < list.count; x++) {
        // LoadCluster finds a record only through the index entry of its key's top bits, so one in
        // the wrong list could never be found.
        if (!(ComputeIndex(list.data[x].hashcode) == i))
          AssertFailed("ComputeIndex(list[i].data[x].hashcode) == i", __FILE__, __LINE__);
        EncodeBookRecord(list.data[x], &bytes[(size_t)x * BOOK_RECORD_BYTES]);
      }
      size_t n = (size_t)list.count * BOOK_RECORD_BYTES;
      if (n && std::fwrite(bytes.data(), 1, n, out) != n) ok = false;
    }
    if (std::fclose(out) != 0) ok = false;
    if (!ok) return fail(std::string("Cannot write opening book ") + book_name);
  }

  // Both files are complete: put them in place, the book first. The book
  // that was there is kept under a second name (a link, so book.bin never
  // goes missing) until the index has followed; should the index not follow,
  // the old book comes back and the old pair stays as it was.
  std::string book_old = std::string(book_name) + ".old";
  // A leftover from an earlier run would make link fail, as link does not replace an existing
  // name.
  std::remove(book_old.c_str());
  bool kept = link(book_name, book_old.c_str()) == 0;
  // Where links cannot be made the old book moves aside for the moment.
  if (!kept && errno != ENOENT) kept = std::rename(book_name, book_old.c_str()) == 0;
  if (std::rename(book_new.c_str(), book_name) != 0) {
    if (kept) std::remove(book_old.c_str());
    return fail(std::string("Cannot rename ") + book_new + " to " + book_name);
  }
  if (std::rename(index_new.c_str(), index_name) != 0) {
    // With no old book to bring back, the new one is removed so that it does not stand beside an
    // index that does not describe it.
    if (!kept || std::rename(book_old.c_str(), book_name) != 0) std::remove(book_name);
    return fail(std::string("Cannot rename ") + index_new + " to " + index_name);
  }
  if (kept) std::remove(book_old.c_str());
  if (stats) {
    std::fprintf(stats, "\n\n");
    if (std::fclose(stats) != 0) {
      std::cout << "Cannot write " << stats_name << std::endl;
      status = 1;
    }
  }
  return status;
}

}  // namespace

int BuildBook(const char* temp_name, const char* book_name, const char* index_name, const char* stats_name,
              int64_t max_book_bytes) {
  std::FILE* in = std::fopen(temp_name, "rb");
  if (!in) {
    std::cout << "Cannot open temp file " << temp_name << std::endl;
    return 1;
  }
  auto out_of_memory = [&](const char* what) {
    std::fclose(in);
    std::cout << "Not enough memory for the opening book (" << what << "): no book written" << std::endl;
    return 1;
  };
  // The nothrow form returns null on failure, which lets the build end with a message instead of
  // an exception.
  std::unique_ptr<Clusters> book(new (std::nothrow) Clusters);
  if (!book) return out_of_memory("data");
  BookList batch;
  // A batch holds at most this many different keys, so the inserts into it below never have to
  // reallocate.
  if (!batch.Grow(BOOK_BATCH_RECORDS)) return out_of_memory("data");
  std::vector<unsigned char> bytes((size_t)BOOK_BATCH_RECORDS * TEMP_RECORD_BYTES);
  std::vector<TempRecord> records(BOOK_BATCH_RECORDS);

  int64_t total = 0, unique = 0;
  int largest = 0;
  int n;
  struct stat st;
  Progress progress("Book building", "positions", fstat(fileno(in), &st) == 0 ? (int64_t)st.st_size : 0);
  // A short read marks the end. An input of exactly 10000 records takes three rounds, the last
  // with n = 0, which adds nothing.
  do {
    size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    if (std::ferror(in)) {
      std::fclose(in);
      std::cout << "Cannot read temp file " << temp_name << ": no book written" << std::endl;
      return 1;
    }
    n = (int)(got / TEMP_RECORD_BYTES);  // a partial record at the end is left out
    // The batch collapses to one record per key, in ascending key order:
    // sorted first, so that each key is appended once instead of inserted.
    for (int k = 0; k < n; k++) records[k] = DecodeTempRecord(&bytes[(size_t)k * TEMP_RECORD_BYTES]);
    std::sort(records.begin(), records.begin() + n,
              [](const TempRecord& x, const TempRecord& y) { return x.hashcode < y.hashcode; });
    batch.count = 0;
    // Equal keys are neighbours after the sort, so comparing with the last batch record is enough:
    // keys 7, 7, 9 make two records, the first counting two games.
    for (int k = 0; k < n; k++) {
      BookRecord* r = batch.count && batch.data[batch.count - 1].hashcode == records[k].hashcode
                          ? &batch.data[batch.count - 1]
                          : batch.FindOrInsert(records[k].hashcode);
      if (!r) return out_of_memory("new_data");
      if (records[k].result == 1)
        AddCapped(r->white_wins, 1);
      else if (records[k].result == -1)
        AddCapped(r->black_wins, 1);
      else
        AddCapped(r->draws, 1);
    }
    for (int k = 0; k < batch.count; k++) {
      BookList& list = book->list[ComputeIndex(batch.data[k].hashcode)];
      // AddRecord lengthens the list by one for a new key and by none for a known one, so the
      // difference counts unique positions. An empty list before the call also tells a failed
      // first allocation from a failed growth.
      int before = list.count;
      if (!list.AddRecord(batch.data[k])) return out_of_memory(before ? "new_data" : "data");
      unique += list.count - before;
      largest = std::max(largest, list.count);
    }
    // With the default limit, 119304647 records (2147483646 bytes) still pass and one more does
    // not. The test runs once per batch, before anything is written.
    if (unique * BOOK_RECORD_BYTES > max_book_bytes) {
      std::fclose(in);
      std::cout << "Opening book would be larger than " << max_book_bytes
                << " bytes, more than index.dat can address: no book written" << std::endl;
      return 1;
    }
    total += n;
    std::cout << total << " positions so far" << " ( max count = " << largest << ")" << std::endl;
    FlushBatchOutput();
    progress.Update(total, total * TEMP_RECORD_BYTES);
  } while (n == BOOK_BATCH_RECORDS);
  progress.Finish(total, total * TEMP_RECORD_BYTES);
  std::fclose(in);

  std::cout << unique << " unique positions" << std::endl;
  return WriteBook(*book, book_name, index_name, stats_name);
}
