/*
 * Looks up the current position in a sorted file of fixed-size entries and turns what it finds
 * into legal moves. OpenPolyglotBook checks the whole file once and leaves it open; PolyglotMoves
 * then hashes the global position, searches the file by key and matches each entry against the
 * generated moves, and PolyglotBookMove picks one by weight. The open descriptor, name and entry
 * count are shared by these functions and reset together by CloseFile. The side passed in must be
 * the one to move on the board, since key and legal moves both depend on it.
 */
#include "book/polyglot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "board/move_text.h"
#include "core/mix_random.h"
#include "core/settings.h"
#include "movegen/make.h"

namespace {

// Offsets into the random numbers.
constexpr int CASTLE_RANDOM = 768;
// One number per file, 772 to 779, between the four castling numbers and the one for the turn.
constexpr int EP_RANDOM = 772;
constexpr int TURN_RANDOM = 780;
// No position has more moves than this; a key repeated beyond it is damage.
constexpr int MAX_ENTRIES_PER_KEY = 1024;

// -1 means no book is open; name and count are filled in only after the file has passed its
// checks.
int book_fd = -1;
std::string book_name;
int64_t book_entries = 0;
MixRandom choice_random;

void CloseFile() {
  if (book_fd >= 0) close(book_fd);
  book_fd = -1;
  book_name.clear();
  book_entries = 0;
}

// Refuses the book with a reason; play goes on without it.
bool Refuse(const std::string& name, const std::string& why, std::vector<std::string>* messages) {
  messages->push_back("Polyglot book " + name + " : " + why + ", the book is not used");
  CloseFile();
  return false;
}

// Reads at an explicit offset, so the order of calls does not matter. A short read counts as
// failure and leaves *e untouched.
bool ReadEntry(int64_t i, PolyglotEntry* e) {
  unsigned char bytes[POLYGLOT_ENTRY_BYTES];
  if (pread(book_fd, bytes, sizeof bytes, (off_t)(i * POLYGLOT_ENTRY_BYTES)) != (ssize_t)sizeof bytes) return false;
  *e = DecodePolyglotEntry(bytes);
  return true;
}

// The kind of man in the table: black pawn 0, white pawn 1, black knight 2,
// ..., white king 11.
int Kind(int man) { return man > 0 ? 2 * (man - 1) + 1 : 2 * (-man - 1); }

}  // namespace

PolyglotEntry DecodePolyglotEntry(const unsigned char in[POLYGLOT_ENTRY_BYTES]) {
  // Builds the value from the highest byte down, whatever the host's byte order: 0x12, 0x34 gives
  // 0x1234.
  auto get = [&](int at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | in[at + i];
    return v;
  };
  return PolyglotEntry{get(0, 8), (uint16_t)get(8, 2), (uint16_t)get(10, 2), (uint32_t)get(12, 4)};
}

uint64_t PolyglotKey(int wtm) {
  uint64_t key = 0;
  for (int s = 0; s < 64; s++)
    if (pos.sq[s]) key ^= polyglot_random[64 * Kind(pos.sq[s]) + s];
  // The order must match the table, whose numbers 768 to 771 stand for these rights in turn.
  static const int rights[4] = {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ};
  for (int i = 0; i < 4; i++)
    if (pos.castle & rights[i]) key ^= polyglot_random[CASTLE_RANDOM + i];
  const int ep = pos.ep_square;
  // 0 means no target square. After d7-d5 the target is d6 (43) and the pawn stands on 35, so a
  // white pawn on 34 or 36 adds number 772 + 3.
  if (ep) {
    // The pawn that moved two squares stands in front of the target square,
    // seen from the side to move; a pawn of the mover beside it can take.
    int pawn = wtm ? ep - 8 : ep + 8;
    int own = wtm ? PAWN : -PAWN;
    bool beside = (File(pawn) > 0 && pos.sq[pawn - 1] == own) || (File(pawn) < 7 && pos.sq[pawn + 1] == own);
    if (pawn >= 0 && pawn < 64 && pos.sq[pawn] == -own && beside) key ^= polyglot_random[EP_RANDOM + File(ep)];
  }
  if (wtm) key ^= polyglot_random[TURN_RANDOM];
  return key;
}

// The destination is in bits 0 to 5, the origin in 6 to 11 and the promotion in 12 to 14: e2e4 is
// 12 * 64 + 28 = 796. The move returned comes from the generator's list, not from these bits.
Move PolyglotMove(uint16_t book_move, int wtm) {
  int to = book_move & 63;
  int from = (book_move >> 6) & 63;
  int promotion = (book_move >> 12) & 7;
  if (promotion > 4) return 0;
  if (promotion) promotion += 1;  // knight 1 .. queen 4 in the book
  const int king = wtm ? KING : -KING;
  const int home = wtm ? E1 : E8;
  // Only a king on its home square is remapped, e1h1 to e1g1 and e1a1 to e1c1. No ordinary king
  // move goes that far, and a book move already written as e1g1 passes unchanged.
  if (from == home && pos.sq[from] == king) {
    if (to == home + 3) to = home + 2;
    else if (to == home - 4) to = home - 2;
  }
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* m = list; m < end; m++)
    if (From(*m) == from && To(*m) == to && Promotion(*m) == promotion) return *m;
  return 0;
}

bool OpenPolyglotBook(const std::string& name, std::vector<std::string>* messages) {
  // The old book is closed first, so after a refusal no book is open.
  CloseFile();
  if (name.empty()) return true;
  book_fd = open(name.c_str(), O_RDONLY);
  struct stat st;
  if (book_fd < 0 || fstat(book_fd, &st) != 0) return Refuse(name, "cannot be opened", messages);
  if (!S_ISREG(st.st_mode)) return Refuse(name, "is not a file", messages);
  if (st.st_size % POLYGLOT_ENTRY_BYTES)
    return Refuse(name, "its size (" + std::to_string((long long)st.st_size) + " bytes) is not a multiple of 16", messages);
  // One pass over the file: a binary search in keys out of order would find
  // moves of other positions, or none.
  const int64_t n = st.st_size / POLYGLOT_ENTRY_BYTES;
  static unsigned char chunk[4096 * POLYGLOT_ENTRY_BYTES];
  uint64_t last = 0;
  for (int64_t done = 0; done < n;) {
    size_t want = (size_t)std::min<int64_t>(n - done, 4096) * POLYGLOT_ENTRY_BYTES;
    if (pread(book_fd, chunk, want, (off_t)(done * POLYGLOT_ENTRY_BYTES)) != (ssize_t)want)
      return Refuse(name, "cannot be read", messages);
    for (size_t at = 0; at < want; at += POLYGLOT_ENTRY_BYTES, done++) {
      uint64_t key = DecodePolyglotEntry(chunk + at).key;
      // Equal keys are allowed, since a position has one entry for each of its book moves.
      if (done > 0 && key < last) return Refuse(name, "keys out of order at entry " + std::to_string(done), messages);
      last = key;
    }
  }
  book_name = name;
  book_entries = n;
  return true;
}

const std::string& PolyglotBookName() { return book_name; }

int64_t PolyglotBookEntries() { return book_fd < 0 ? 0 : book_entries; }

std::vector<PolyglotChoice> PolyglotMoves(int wtm) {
  std::vector<PolyglotChoice> choices;
  if (book_fd < 0 || book_entries == 0) return choices;
  const uint64_t key = PolyglotKey(wtm);
  // The message needs the book's name, so it is printed before CloseFile clears it. Moves already
  // collected are dropped too.
  auto damaged = [&](int64_t i) {
    std::cout << "Polyglot book " << book_name << " : entry " << i
              << " cannot be read (the file changed?), the book is closed" << std::endl;
    CloseFile();
    choices.clear();
    return choices;
  };
  // The first entry whose key is not below the position's.
  int64_t lo = 0, hi = book_entries;
  PolyglotEntry e;
  // Entries before lo have smaller keys, those from hi on have not. With keys 5, 7, 7, 9 and 7
  // wanted, hi goes 4, 2, 1, then lo becomes 1, the first 7. If all keys are smaller, lo ends at
  // book_entries and the next loop does not run.
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (!ReadEntry(mid, &e)) return damaged(mid);
    if (e.key < key) lo = mid + 1;
    else hi = mid;
  }
  for (int64_t i = lo; i < book_entries && i < lo + MAX_ENTRIES_PER_KEY; i++) {
    if (!ReadEntry(i, &e)) return damaged(i);
    if (e.key != key) break;
    Move m = PolyglotMove(e.move, wtm);
    if (!m) {
      std::cout << "Polyglot book " << book_name << " : entry " << i << " holds a move that is not legal here ("
                << (e.move >> 6 & 63) << " to " << (e.move & 63) << "), ignored" << std::endl;
      continue;
    }
    choices.push_back(PolyglotChoice{m, e.weight});
  }
  return choices;
}

// PolyglotBookMove draws one number per move chosen, and none in analysis.
void SetPolyglotRandomStart(uint64_t start) { choice_random.Start(start); }

Move PolyglotBookMove(int wtm) {
  std::vector<PolyglotChoice> choices = PolyglotMoves(wtm);
  uint64_t total = 0;
  for (const PolyglotChoice& c : choices) total += (uint64_t)c.weight;
  // Covers both an empty list and weights that are all zero; choices[0] and the remainder by total
  // below rely on it.
  if (total == 0) return 0;

  std::cout << (analyze_mode ? "1.\t0\t0\t0\t0 Polyglot book moves : " : "Polyglot book moves in this position : ");
  for (const PolyglotChoice& c : choices) {
    PrintMove(c.move);
    std::cout << "(" << c.weight << ") ";
  }
  std::cout << std::endl;

  if (analyze_mode) {
    const PolyglotChoice* best = &choices[0];
    for (const PolyglotChoice& c : choices)
      if (c.weight > best->weight) best = &c;
    return best->move;
  }
  // With weights 3 and 1, r runs from 0 to 3: 0 to 2 take the first move, 3 becomes 0 after the
  // subtraction and takes the second. A move of weight 0 is never drawn.
  uint64_t r = choice_random.Next() % total;
  for (const PolyglotChoice& c : choices) {
    if (r < (uint64_t)c.weight) return c.move;
    r -= (uint64_t)c.weight;
  }
  return choices.back().move;
}
