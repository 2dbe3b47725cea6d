#include "search/rootmove.h"

#include <cstring>

#include "core/assert.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "search/hash.h"
#include "game/repetition.h"
#include "search/order.h"
#include "search/search.h"
#include "search/threads.h"

PER_THREAD RootInfo root_info;

void BuildRootList(int wtm) {
  Move moves[MAX_MOVES];
  SaveState(0);
  Move* end = GenerateLegalMoves(moves, wtm);
  std::memset(&root_info, 0, sizeof root_info);
  root_info.n_moves = (int)(end - moves);
  for (int i = 0; i < root_info.n_moves; i++) root_info.moves[i].move = moves[i];
}

namespace {

void (*root_move_hook)(Move, int) = nullptr;
void (*root_bound_hook)(Move, int, int) = nullptr;

// Sorts the entries after `first` by descending score, stably: the entry at
// `first` (the best so far) stays in place.
void SortRootRange(int first) {
  int n = root_info.n_moves;
  if (n - first < 3) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = first + 1; i + 1 < n; i++) {
      if (root_info.moves[i].score < root_info.moves[i + 1].score) {
        RootMove t = root_info.moves[i];
        root_info.moves[i] = root_info.moves[i + 1];
        root_info.moves[i + 1] = t;
        swapped = true;
      }
    }
  }
}

void MoveToPlace(int move_number, int place) {
  if (!(move_number >= 0 && move_number < root_info.n_moves))
    AssertFailed("move_number >= 0 && move_number < n_moves", __FILE__, __LINE__);
  RootMove m = root_info.moves[move_number];
  std::memmove(&root_info.moves[place + 1], &root_info.moves[place], (move_number - place) * sizeof(RootMove));
  root_info.moves[place] = m;
}

}  // namespace

void SetRootMoveHook(void (*hook)(Move, int)) { root_move_hook = hook; }
void SetRootBoundHook(void (*hook)(Move, int, int)) { root_bound_hook = hook; }

void SortRootMoves() { SortRootRange(0); }

void MoveToFront(int move_number) { MoveToPlace(move_number, 0); }

void RecordRootMove(int move_number, int score, int depth, int nodes) {
  if (!(move_number >= 0 && move_number < root_info.n_moves))
    AssertFailed("move_number >= 0 && move_number < n_moves", __FILE__, __LINE__);
  RootMove& r = root_info.moves[move_number];
  r.score = score;
  r.depth = depth;
  r.nodes = nodes;
  static_assert(ROOT_PV_SIZE >= PV_ROWS, "a root entry holds a whole row");
  int n = pv_length[0] < ROOT_PV_SIZE ? pv_length[0] : ROOT_PV_SIZE;
  std::memcpy(r.pv, pv[0], n * sizeof(Move));
  r.pv_length = n;
}

namespace {

// A re-search that fails the other way than the search before it (high
// after low, low after high) gives a bound on the side already ruled out:
// no score at all. The move is searched once more with the whole window.
int SettleUnstable(int v, bool unstable, int depth, int wtm) {
  if (!unstable || time_budget < 1) return v;
  first_free[1] = 0;
  return -Search(-INF_SCORE, INF_SCORE, depth - 100, 1, 1 - wtm, 1);
}

// The root search over the entries from `first` on, the ones before it being
// settled lines of a multi-line search; its best move ends at `first`.
int SearchRootFrom(int first, int alpha, int beta, int depth, int wtm) {
  root_depth = depth / 100;
  SortRootRange(first);
  pv_length[0] = 0;
  SaveState(0);

  if (pos.n_w_pieces + pos.n_w_pawns + pos.n_b_pieces + pos.n_b_pawns == 0) return 0;

  stats.nodes++;
  if (TimeUp()) return 0;

  if (depth > 200) {
    int s = root_info.moves[first].score;
    alpha = s - 250;
    beta = s + 250;
  }
  int a0 = alpha;
  bool pending = true;
  Move best_move = 0;

  for (int k = first; k < root_info.n_moves; k++) {
    Move m = root_info.moves[k].move;
    root_info.searching = k;
    // Only the main thread reports; helpers search silently.
    bool reporting = thread_index == 0;
    if (root_move_hook && reporting) root_move_hook(m, k + 1);
    PushPosition();
    MakeMove(m, 0, wtm);
    current_line[0] = m;
    int64_t before = stats.nodes + stats.qnodes;
    first_free[1] = 0;
    int v = -Search(-beta, -alpha, depth - 100, 1, 1 - wtm, 1);
    if (time_budget >= 1) {
      if (v <= alpha) {
        if (pending) {
          if (k == first && root_bound_hook && reporting) root_bound_hook(m, v, FAIL_LOW);
          beta = v;
          alpha = -INF_SCORE;
          first_free[1] = 0;
          v = -Search(-beta, -alpha, depth - 100, 1, 1 - wtm, 1);
          v = SettleUnstable(v, v >= beta, depth, wtm);
        }
      } else if (v >= beta) {
        if (k == first && root_bound_hook && reporting) root_bound_hook(m, v, FAIL_HIGH);
        alpha = v;
        beta = v + 1500;
        first_free[1] = 0;
        int v2 = -Search(-beta, -alpha, depth - 100, 1, 1 - wtm, 1);
        if (time_budget >= 1 && v2 >= v + 1500) {
          alpha = v2;
          beta = INF_SCORE;
          first_free[1] = 0;
          v2 = -Search(-beta, -alpha, depth - 100, 1, 1 - wtm, 1);
        }
        v = SettleUnstable(v2, v2 <= alpha, depth, wtm);
        pending = true;
      }
    }
    UnmakeMove(m, 0, wtm);
    PopPosition();
    if (time_budget < 1) return 0;

    int spent = (int)(stats.nodes + stats.qnodes - before);
    RecordRootMove(k, v, depth / 100, spent);
    if (pending) {
      UpdatePv(0, m);
      RecordRootMove(k, v, depth / 100, spent);
      MoveToPlace(k, first);
      pending = false;
      alpha = v;
      AddHistory(wtm, depth, m);
      best_move = m;
      beta = v + 1;
    }
  }

  if (root_info.n_moves == 0) {
    int king = wtm ? pos.w_king_sq : pos.b_king_sq;
    return Attacked(king, 1 - wtm) ? -MATE : 0;
  }
  // A search that left settled lines out has not found the position's value.
  if (first > 0) return alpha;
  if (a0 < alpha && alpha < beta) {
    StoreHT(alpha, EXACT, depth, 0, best_move);
    RecordKiller(best_move, 0);
  } else {
    StoreHT(alpha, FAIL_LOW, depth, 0, best_move);
  }
  return alpha;
}

}  // namespace

int RootSearch(int alpha, int beta, int depth, int wtm) { return SearchRootFrom(0, alpha, beta, depth, wtm); }

int MultiLineRootSearch(int lines, int depth, int wtm) {
  if (lines > root_info.n_moves) lines = root_info.n_moves;
  int done = 0;
  for (; done < lines; done++) {
    pv_length[0] = 0;
    SearchRootFrom(done, -INF_SCORE, INF_SCORE, depth, wtm);
    if (time_budget < 1) break;
  }
  // A later line may come out better than an earlier one (the table learned
  // on the way): the finished lines are shown in order of score. A stopped
  // line keeps its place.
  for (int i = 1; i < done; i++)
    for (int j = i; j > 0 && root_info.moves[j - 1].score < root_info.moves[j].score; j--) {
      RootMove t = root_info.moves[j];
      root_info.moves[j] = root_info.moves[j - 1];
      root_info.moves[j - 1] = t;
    }
  return root_info.moves[0].score;
}

int KeepRootMoves(const Move* allowed, int n_allowed) {
  int kept = 0;
  for (int i = 0; i < root_info.n_moves; i++)
    for (int j = 0; j < n_allowed; j++)
      if (root_info.moves[i].move == allowed[j]) {
        root_info.moves[kept++] = root_info.moves[i];
        break;
      }
  if (kept > 0) root_info.n_moves = kept;
  return root_info.n_moves;
}
