/*
 * Builds opening books by playing coordinate lines on the engine's global board, then writes them
 * as an index file and a record file. Add sums results in a map keyed by book key, and Write lays
 * that sorted map out cluster by cluster. Move lookup depends on the shared position, so Add and
 * StartGame first reset it, while KeyOfMove works from the current one and takes its move back.
 */
#include "book/hand_book.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "board/epd.h"
#include "board/move_text.h"
#include "game/game_record.h"
#include "movegen/make.h"

namespace {

// Matches the text of each generated move, so the spelling must be exactly CoordinateText's; 0
// means no match.
Move FindLegal(const std::string& coordinates, int wtm) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  for (Move* m = list; m < end; m++)
    if (coordinates == CoordinateText(*m)) return *m;
  return 0;
}

// Caps a sum at the 16-bit limit: 65530 + 10 is stored as 65535 instead of wrapping to 4.
uint16_t Saturated(int n) { return (uint16_t)(n > 65535 ? 65535 : n); }

}  // namespace

uint64_t KeyOfMove(const std::string& coordinates, int wtm) {
  Move m = FindLegal(coordinates, wtm);
  if (!m) return 0;
  uint64_t parent = pos.hash_key;
  SaveState(1);
  MakeMove(m, 1, wtm);
  uint64_t key = BookKey(parent, pos.hash_key);
  UnmakeMove(m, 1, wtm);
  return key;
}

bool HandBook::Add(const std::string& moves, int white_wins, int black_wins, int draws) {
  SetInitialPosition();
  std::istringstream words(moves);
  int wtm = 1;
  for (std::string w; words >> w; wtm = 1 - wtm) {
    Move m = FindLegal(w, wtm);
    // Moves before the illegal one stay counted, and the board stays where the line broke off.
    if (!m) return false;
    // Read before MakeMove changes it, since the key combines the hashes on both sides of the
    // move.
    uint64_t parent = pos.hash_key;
    MakeMove(m, 0, wtm);
    // A new key starts from zero counts; a known one accumulates, so e2e4 added with 20 and then
    // 10 wins holds 30.
    BookRecord& r = records[BookKey(parent, pos.hash_key)];
    r.hashcode = BookKey(parent, pos.hash_key);
    r.white_wins = Saturated(r.white_wins + white_wins);
    r.black_wins = Saturated(r.black_wins + black_wins);
    r.draws = Saturated(r.draws + draws);
    r.marker = BOOK_MARKER;
  }
  SetInitialPosition();
  return true;
}

void HandBook::Write(const std::string& book_name, const std::string& index_name) const {
  std::vector<IndexEntry> index(BOOK_CLUSTERS, IndexEntry{0, 0});
  std::vector<BookRecord> all;
  // The map's key order is the clusters' order, and within each the key order.
  for (const auto& kv : records) all.push_back(kv.second);
  int32_t start = 0;
  size_t at = 0;
  for (int c = 0; c < BOOK_CLUSTERS; c++) {
    int count = 0;
    while (at < all.size() && ComputeIndex(all[at].hashcode) == c) at++, count++;
    // Clusters of 2, 0 and 1 records start 0, 2 and 2 records in, counted in bytes; an empty one
    // has size 0.
    index[c] = IndexEntry{start, count * BOOK_RECORD_BYTES};
    start += count * BOOK_RECORD_BYTES;
  }
  WriteIndexFile(index_name, index);
  WriteBookFile(book_name, all);
}

bool StartGame(const std::string& moves) {
  SetInitialPosition();
  ResetGame(1);
  std::istringstream words(moves);
  for (std::string w; words >> w;) {
    if (w.size() < 4) return false;
    int promotion = 0;
    if (w.size() > 4) promotion = w[4] == 'q' ? QUEEN : w[4] == 'r' ? ROOK : w[4] == 'b' ? BISHOP : KNIGHT;
    int before = GameLength();
    // Squares count from a1 = 0 along the ranks: e2 is 4 + 8 * 1 = 12.
    PlayMove(w[0] - 'a' + 8 * (w[1] - '1'), w[2] - 'a' + 8 * (w[3] - '1'), promotion);
    // A refused move shows only as a record that did not grow by one.
    if (GameLength() != before + 1) return false;
  }
  return true;
}

void WriteIndexFile(const std::string& name, const std::vector<IndexEntry>& entries) {
  std::string bytes(entries.size() * INDEX_ENTRY_BYTES, '\0');
  for (size_t i = 0; i < entries.size(); i++)
    EncodeIndexEntry(entries[i], reinterpret_cast<unsigned char*>(&bytes[i * INDEX_ENTRY_BYTES]));
  WriteTextFile(name, bytes);
}

void WriteBookFile(const std::string& name, const std::vector<BookRecord>& records) {
  std::string bytes(records.size() * BOOK_RECORD_BYTES, '\0');
  for (size_t i = 0; i < records.size(); i++)
    EncodeBookRecord(records[i], reinterpret_cast<unsigned char*>(&bytes[i * BOOK_RECORD_BYTES]));
  WriteTextFile(name, bytes);
}

ScratchDir::ScratchDir(const std::string& tag) {
  // A name of its own: test programs run side by side, and other checkouts
  // share the temporary directory.
  path_ = testing::TempDir() + "quelm_" + tag + "_" + std::to_string(getpid());
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code the removal reports failure without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadFileBytes(const std::string& name) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
