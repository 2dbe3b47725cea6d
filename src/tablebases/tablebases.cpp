/*
 * Turns the current position into a table lookup: ten piece counts pick a table, the board is
 * split into one board per side, and both are packed into an index whose value becomes a search
 * score. InitTB must run first, since without registered tables every probe returns 0.
 */
#include "tablebases/tablebases.h"

#include <iostream>
#include <mutex>

#include "board/position.h"
#include "tablebases/probe_code.h"

namespace {

constexpr size_t CACHE_BYTES = 2097152;
constexpr int NO_SQUARE = 127;

std::mutex probe_lock;

}  // namespace

void InitTB(const char* directory, std::vector<std::string>* messages) {
  int men = InitProbeCode(directory, messages);
  messages->push_back("Initialized tablebases : " + std::to_string(men));
  if (men != 0) SetProbeCache(CACHE_BYTES);
}

int ProbeTB(int wtm, int* score) {
  const int counts[10] = {PopCount(pos.w_pawns), PopCount(pos.w_knights), PopCount(pos.w_bishops),
                          PopCount(pos.w_rooks), PopCount(pos.w_queens),  PopCount(pos.b_pawns),
                          PopCount(pos.b_knights), PopCount(pos.b_bishops), PopCount(pos.b_rooks),
                          PopCount(pos.b_queens)};
  int t = FindTable(counts);
  if (t == 0) return 0;

  int white[64], black[64];
  for (int s = 0; s < 64; s++) {
    int c = pos.sq[s];
    white[s] = c > 0 ? c : 0;
    black[s] = c < 0 ? -c : 0;
  }
  const int* first = white;
  const int* second = black;
  int inversion = 0;
  int side = wtm ? 0 : 1;
  // A negative t means that Black holds the table's first side, so boards and side to move are
  // exchanged: with White to move, side becomes 1.
  if (t < 0) {
    t = -t;
    first = black;
    second = white;
    inversion = 1;
    side = wtm ? 1 : 0;
  }
  // The probing library and the registry of tables it may withdraw serve one
  // probe at a time; the search threads queue here.
  std::lock_guard<std::mutex> guard(probe_lock);
  if (!TablePresent(t, side)) return 0;

  int ep = pos.ep_square ? pos.ep_square : NO_SQUARE;
  uint32_t index = TableIndex(t, side, first, second, ep, inversion, pos.castle);
  int v = ProbeTable(t, side, index);
  if (v == TB_UNREADABLE_VALUE) return 0;
  *score = 10 * v;
  return 1;
}

int FindKing(const int* board) { return FindPiece(board, KING); }

int FindPiece(const int* board, int type) {
  for (int s = 0; s < 64; s++)
    if (board[s] == type) return s;
  std::cout << "Not found !" << std::endl;
  return NO_SQUARE;
}
