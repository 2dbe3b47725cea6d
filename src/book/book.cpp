#include "book/book.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <utility>
#include <vector>

#include "board/move_text.h"
#include "board/tables.h"
#include "book/polyglot.h"
#include "core/output.h"
#include "core/settings.h"
#include "game/game_record.h"
#include "learn/learn.h"
#include "movegen/make.h"

namespace {

// Room for the legal moves of any position the game can reach.
constexpr int BOOK_MOVES = 1024;

IndexEntry book_index[BOOK_CLUSTERS];
FILE* book_file = nullptr;
long long book_bytes = 0;  // the book file's length when it was opened
std::vector<BookRecord> cluster;
std::vector<unsigned char> cluster_bytes;
long fixed_start = -1;
bool from_polyglot = false;

// The second generator of the choice: 15-bit values from a linear
// congruential sequence started afresh at every probe.
uint32_t Random15(uint32_t state) {
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
}

void CloseBook() {
  if (book_file) std::fclose(book_file);
  book_file = nullptr;
  book_bytes = 0;
  cluster.clear();
}

}  // namespace

void OpenBook(const char* book_name, const char* index_name, std::vector<std::string>* messages) {
  CloseBook();
  FILE* index_file = std::fopen(index_name, "rb");
  if (!index_file) {
    messages->push_back(std::string("Cannot open index file ") + index_name + " (" + ErrorText(errno) + ")");
    return;
  }
  std::vector<unsigned char> bytes(INDEX_FILE_BYTES);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), index_file);
  std::fclose(index_file);
  if (got != bytes.size()) {
    messages->push_back("Index file size isn't right");
    return;
  }
  for (int i = 0; i < BOOK_CLUSTERS; i++) book_index[i] = DecodeIndexEntry(&bytes[i * INDEX_ENTRY_BYTES]);
  book_file = std::fopen(book_name, "rb");
  struct stat st;
  if (!book_file || fstat(fileno(book_file), &st) != 0) {
    std::string why = ErrorText(errno);
    CloseBook();
    messages->push_back(std::string("Cannot open index book ") + book_name + " (" + why + ")");
    return;
  }
  book_bytes = st.st_size;
  // Each probe reads its one cluster straight from the file, never a stale
  // buffer of an earlier one.
  std::setvbuf(book_file, nullptr, _IONBF, 0);
}

const BookRecord* FindInCluster(uint64_t key) {
  for (const BookRecord& r : cluster)
    if (r.hashcode == key) return &r;
  return nullptr;
}

void LoadCluster(uint64_t key) {
  cluster.clear();
  if (!book_file) return;
  const int idx = ComputeIndex(key);
  const IndexEntry e = book_index[idx];
  // Any size the file really holds is loaded; an entry pointing elsewhere
  // means a damaged index.
  if (e.start < 0 || e.size < 0 || (long long)e.start + e.size > book_bytes) {
    std::cout << "Too big opening book cluster" << std::endl;
    return;
  }
  const size_t n = (size_t)e.size / BOOK_RECORD_BYTES;
  if (n == 0) return;
  cluster_bytes.resize(n * BOOK_RECORD_BYTES);
  if (std::fseek(book_file, e.start, SEEK_SET) != 0 ||
      std::fread(cluster_bytes.data(), 1, cluster_bytes.size(), book_file) != cluster_bytes.size()) {
    std::cout << "there was some error reading an opening book cluster" << std::endl;
    return;
  }
  // A record filed under another cluster can only come from a damaged file;
  // no key of this position can match it, so it is left out.
  size_t strays = 0;
  cluster.reserve(n);
  for (size_t i = 0; i < n; i++) {
    BookRecord r = DecodeBookRecord(&cluster_bytes[i * BOOK_RECORD_BYTES]);
    if (ComputeIndex(r.hashcode) == idx) cluster.push_back(r);
    else strays++;
  }
  if (strays)
    std::cout << "Damaged opening book : " << strays << " records of cluster " << idx
              << " belong to other clusters and are ignored" << std::endl;
}

void SortByScore(Move* moves, int* scores, int n) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < n; i++) {
      if (scores[i] < scores[i + 1]) {
        std::swap(scores[i], scores[i + 1]);
        std::swap(moves[i], moves[i + 1]);
        swapped = true;
      }
    }
  }
}

int CountCandidates(const int* scores, int n) {
  for (int j = 1; j < n; j++)
    if (scores[j] + 100 <= scores[0] || scores[j] <= 3) return j;
  return n;
}

void SetBookRandomStart(long start) { fixed_start = start; }

bool BookMoveFromPolyglot() { return from_polyglot; }

bool OwnBookOpen() { return book_file != nullptr; }

namespace {

// The own book's (and the master book's) scores of the legal moves here,
// sorted best first; the number of moves.
int ScoreOwnBookMoves(int wtm, Move* moves, int* scores) {
  const uint64_t parent = pos.hash_key;
  const int n = (int)(GenerateLegalMoves(moves, wtm) - moves);
  LoadCluster(parent);
  SaveState(0);
  for (int i = 0; i < n; i++) scores[i] = 0;
  // The master book follows the game from the initial position, which an
  // edited position did not come from.
  if (!position_edited) {
    int n_history;
    const Move* history = GameMoves(&n_history);
    ScoreMoves(history, n_history, moves, scores, n);
  }
  // The games won with a move, by the side that plays it, and only when won
  // more than once.
  for (int i = 0; i < n; i++) {
    MakeMove(moves[i], 0, wtm);
    const BookRecord* r = FindInCluster(BookKey(parent, pos.hash_key));
    if (r) {
      int wins = wtm ? r->white_wins : r->black_wins;
      if (wins > 1) scores[i] += wins;
    }
    UnmakeMove(moves[i], 0, wtm);
  }
  SortByScore(moves, scores, n);
  return n;
}

}  // namespace

bool IsBookMove(Move m, int wtm) {
  for (const PolyglotChoice& c : PolyglotMoves(wtm))
    if (c.move == m && c.weight > 0) return true;
  if (!book_file) return false;
  Move moves[BOOK_MOVES];
  int scores[BOOK_MOVES];
  const int n = ScoreOwnBookMoves(wtm, moves, scores);
  for (int i = 0; i < n; i++)
    if (moves[i] == m) return scores[i] > 0;
  return false;
}

Move BookMove(int wtm) {
  // The polyglot book, when one is open (named or found), is asked first.
  Move polyglot = PolyglotBookMove(wtm);
  from_polyglot = polyglot != 0;
  if (polyglot) return polyglot;
  if (!book_file) return 0;
  Move moves[BOOK_MOVES];
  int scores[BOOK_MOVES] = {};
  const int n = ScoreOwnBookMoves(wtm, moves, scores);
  if (n == 0 || scores[0] <= 0) return 0;

  std::cout << (analyze_mode ? "1.\t0\t0\t0\t0 Book moves : " : "Best book moves in this position : ");
  for (int i = 0; i < n; i++) {
    if (scores[i] == 0) continue;
    PrintMove(moves[i]);
    std::cout << "(" << scores[i] << ") ";
  }
  std::cout << std::endl;

  const int k = CountCandidates(scores, n);
  if (analyze_mode) return moves[0];
  // Every candidate has about the same chance, whatever its score.
  uint32_t start = fixed_start >= 0 ? (uint32_t)fixed_start : (uint32_t)std::time(nullptr);
  uint32_t r = Random32() + Random15(start);
  return moves[r % (uint32_t)k];
}
