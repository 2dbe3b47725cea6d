#include "search/search.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

#include "board/tables.h"
#include "core/clock.h"
#include "core/settings.h"
#include "eval/eval.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "search/hash.h"
#include "game/repetition.h"
#include "search/order.h"
#include "search/search_params.h"
#include "search/threads.h"
#include "tablebases/tablebases.h"

PER_THREAD Move pv[PV_ROWS][PV_ROWS];
PER_THREAD int pv_length[PV_ROWS];
PER_THREAD Move current_line[PV_ROWS];
PER_THREAD Move move_stack[MOVE_STACK_SIZE];
PER_THREAD int move_scores[MOVE_STACK_SIZE];
PER_THREAD int first_free[PV_ROWS];

PER_THREAD int sel_depth;
// The static evaluation of each node on the current line, for whether the
// side to move is improving on its last turn; NO_EVAL where none was taken.
constexpr int NO_EVAL = INT_MIN;
static PER_THREAD int node_evals[PV_ROWS];
// Set while a null-move cutoff is being verified: no second verification
// nests inside the first.
static PER_THREAD bool null_verified;
// The move a singular-extension search leaves out at each ply, 0 for none.
static PER_THREAD Move excluded_moves[PV_ROWS];
PER_THREAD int time_budget;
PER_THREAD int64_t last_clock;
PER_THREAD int root_depth;

static void (*poll_hook)() = nullptr;
// Nodes of all threads after which the running search stops; 0 = no limit.
static int64_t node_limit;

void StartSearchClock(int hundredths, int64_t nodes) {
  last_clock = ReadClock();
  time_budget = hundredths;
  node_limit = nodes;
}

void SetPollHook(void (*hook)()) { poll_hook = hook; }

void IdleUntil(int64_t clock) {
  // A stop, the driver's deadline or the end of input lowers it.
  time_budget = 1;
  while (time_budget >= 1 && ReadClock() < clock) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (poll_hook) poll_hook();
  }
}

bool TimeUp() {
  if ((stats.nodes + stats.qnodes) % 2048 == 2047) {
    // Helpers keep no clock and read no input: the main thread stops them.
    if (thread_index != 0) return HelperPoll();
    int64_t now = ReadClock();
    time_budget -= (int)(now - last_clock);
    last_clock = now;
    if (node_limit > 0 && TotalNodes() + TotalQNodes() >= node_limit) time_budget = -1;
    if (time_budget < 1) return true;
    if (poll_hook) poll_hook();
  }
  return time_budget < 1;
}

void UpdatePv(int ply, Move move) {
  pv[ply][0] = move;
  int n = pv_length[ply + 1];
  std::memcpy(&pv[ply][1], &pv[ply + 1][0], n * sizeof(Move));
  pv_length[ply] = n + 1;
}

static inline int KingSquare(int wtm) { return wtm ? pos.w_king_sq : pos.b_king_sq; }
static inline bool InCheck(int wtm) { return Attacked(KingSquare(wtm), 1 - wtm); }

// ---------------------------------------------------------------- quiescence

// Delta pruning: a capture whose gain leaves the side far below alpha. Never
// against an alpha that is a mate: a small capture may mate sooner.
static inline bool Hopeless(int gain, int alpha) { return alpha < MATE_BOUND && gain + 800 < alpha; }

int Quiesce(int alpha, int beta, int ply, int depth, int wtm) {
  stats.qnodes++;
  if (ply > sel_depth) sel_depth = ply;
  if (TimeUp()) return 0;

  // The row is emptied first so that a parent never copies a stale line.
  pv_length[ply] = 0;
  ply_state[ply].search_flag = 0;
  if (IsRepetition()) {
    ply_state[ply].search_flag = 1;
    return 0;
  }
  if (ply >= MAX_SEARCH_PLY) return Evaluate(alpha, beta, ply, wtm);

  Move* start = move_stack + first_free[ply];

  if (InCheck(wtm)) {
    SaveState(ply);
    Move* end = GenerateCheckEvasions(start, wtm);
    if (end == start) return -(MATE - 10 * ply);
    first_free[ply + 1] = (int)(end - move_stack);
    int best = -INF_SCORE;
    for (Move* m = start; m < end; m++) {
      MakeMove(*m, ply, wtm);
      int v = -Quiesce(-beta, -(alpha > best ? alpha : best), ply + 1, depth - ONE_PLY, 1 - wtm);
      UnmakeMove(*m, ply, wtm);
      if (time_budget < 1) return 0;
      if (v > best) {
        if (v >= beta) {
          UpdatePv(ply, *m);
          return beta;
        }
        best = v;
        // The line of a mate ending here goes up with it.
        if (v > alpha) UpdatePv(ply, *m);
      }
    }
    return best;
  }

  int e = Evaluate(alpha, beta, ply, wtm);
  if (e > alpha) {
    if (e >= beta) return beta;
    alpha = e;
  }

  SaveState(ply);
  Move* end = GenerateCaptures(start, wtm);

  // Filter in generation order; the survivors are compacted at the list start.
  int* scores = move_scores + (start - move_stack);
  int n = 0;
  for (Move* m = start; m < end; m++) {
    int captured = Captured(*m);
    if (captured == KING) return beta;
    int g = piece_values[captured];
    if (Hopeless(g + e, alpha)) continue;
    if (piece_values[Piece(*m)] >= g) {
      g = StaticExchange(From(*m), To(*m), wtm);
      if (g <= 0) continue;
    }
    start[n] = *m;
    scores[n] = g - Piece(*m);
    n++;
  }
  first_free[ply + 1] = (int)(start + n - move_stack);

  while (n > 0) {
    // The highest score, the first of equal ones; removal keeps the others' order.
    int b = 0;
    for (int i = 1; i < n; i++)
      if (scores[i] > scores[b]) b = i;
    Move m = start[b];
    int score = scores[b];
    for (int i = b + 1; i < n; i++) {
      start[i - 1] = start[i];
      scores[i - 1] = scores[i];
    }
    n--;

    if (Hopeless(score + e, alpha)) return alpha;
    MakeMove(m, ply, wtm);
    bool legal = !InCheck(wtm);
    int v = 0;
    if (legal) v = -Quiesce(-beta, -alpha, ply + 1, depth - ONE_PLY, 1 - wtm);
    UnmakeMove(m, ply, wtm);
    if (time_budget < 1) return 0;
    if (legal && v > alpha) {
      if (v >= beta) return beta;
      alpha = v;
      UpdatePv(ply, m);
    }
  }
  return alpha;
}

// ---------------------------------------------------------------- main search

namespace {

enum TryResult { TRY_GO_ON, TRY_STOP, TRY_CUTOFF };

// Late move reductions by depth and move number, in hundredths of a ply.
constexpr int LMR_PLIES = 64;
struct ReductionTable {
  int r[LMR_PLIES][LMR_PLIES];
  ReductionTable() {
    for (int d = 0; d < LMR_PLIES; d++)
      for (int m = 0; m < LMR_PLIES; m++)
        r[d][m] = d == 0 || m == 0 ? 0 : (int)(100 * (LMR_BASE + std::log(d) * std::log(m) / LMR_DIVISOR));
  }
};
const ReductionTable reductions;

// The state of one node shared by all its move phases.
struct Node {
  int alpha, beta, depth, ply, wtm;
  bool pv_node = false;
  int best = -INF_SCORE;
  Move best_move = 0;
  int count = 0;
  int list_end;  // first free move-stack entry after this node's list
  // The static evaluation before and after its correction; NO_EVAL where the
  // node took none.
  int raw_eval = NO_EVAL, eval = NO_EVAL;

  // Set by the selective search for its pruning steps: quiet moves cannot
  // reach alpha; how many moves are searched before quiet ones are dropped.
  bool futile = false;
  int late_limit = INT_MAX;
  // Late quiet moves are reduced further where the side's evaluation fell
  // since its last move, and where the table's move is a capture (a quiet
  // move rarely does better there).
  bool falling = false, hash_capture = false;
  // The move this node leaves out (a singular-extension search), and the
  // move it extends and by how much.
  Move excluded = 0, extended = 0;
  int extension = 0;
  // The quiet moves searched so far without a cutoff.
  Move quiets[QUIETS_KEPT];
  int n_quiets = 0;

  // The side's own move before this node's, 0 when there is none.
  Move Earlier() const { return ply >= 2 ? current_line[ply - 2] : 0; }

  // How much shallower the count-th move, a late quiet one, is searched.
  int Reduction(Move move) const {
    if (depth < LMR_MIN_DEPTH || count <= LMR_MIN_MOVES) return 0;
    int d = depth / ONE_PLY, n = count;
    int r = reductions.r[d < LMR_PLIES ? d : LMR_PLIES - 1][n < LMR_PLIES ? n : LMR_PLIES - 1];
    if (pv_node) r -= LMR_PV_LESS;
    if (falling) r += LMR_FALLING_MORE;
    if (hash_capture) r += LMR_HASH_CAPTURE_MORE;
    int h = quiet_history[wtm][move & 4095] + ReplyHistory(current_line[ply - 1], move) + FollowupHistory(Earlier(), move);
    r -= h * ONE_PLY / (3 * LMR_HISTORY_DIV);
    // A reduced search still looks at least one ply ahead.
    int most = depth - 2 * ONE_PLY;
    return r < most ? r : most;
  }

  // What the search found beyond the static evaluation goes into the
  // correction history, where the result says more than the evaluation: not
  // after a capture or promotion (the evaluation of a quiet position), and
  // for a bound only when it lies beyond the evaluation on its own side.
  void LearnCorrection(int score, int flag) const {
    if (raw_eval == NO_EVAL || score <= -MATE_BOUND || score >= MATE_BOUND) return;
    if (best_move && (Captured(best_move) || Promotion(best_move))) return;
    if ((flag == FAIL_HIGH && score <= eval) || (flag == FAIL_LOW && score >= eval)) return;
    UpdateCorrection(wtm, pos.pawn_hash_key, score - raw_eval, depth);
  }

  // History: the quiet move that cut off gains, the quiet ones before it lose.
  void LearnQuietCutoff(Move m) {
    int d = depth / ONE_PLY;
    int bonus = HISTORY_BONUS * d * d;
    if (bonus > HISTORY_BONUS_MAX) bonus = HISTORY_BONUS_MAX;
    Move previous = current_line[ply - 1], earlier = Earlier();
    UpdateQuietHistory(wtm, m, bonus);
    UpdateReplyHistory(previous, m, bonus);
    UpdateFollowupHistory(earlier, m, bonus);
    for (int i = 0; i < n_quiets; i++) {
      UpdateQuietHistory(wtm, quiets[i], -bonus);
      UpdateReplyHistory(previous, quiets[i], -bonus);
      UpdateFollowupHistory(earlier, quiets[i], -bonus);
    }
  }

  // late: a quiet move late in the order, which the selective search may
  // reduce or leave out; losing: a capture that loses too much in the
  // exchange, left out unless it gives check (a sacrifice that attacks).
  TryResult Try(Move m, bool late = false, bool losing = false) {
    if (m == excluded) return TRY_GO_ON;
    // The depth of the move's subtree: one ply less, unless it is extended.
    const int child = depth - ONE_PLY + (m == extended ? extension : 0);
    PushPosition();
    MakeMove(m, ply, wtm);
    PrefetchHT();
    bool legal = !InCheck(wtm);
    bool searched = legal;
    int v = 0;
    if (legal) {
      count++;
      current_line[ply] = m;
      first_free[ply + 1] = list_end;
      if (count == 1) {
        v = -Search(-beta, -(best > alpha ? best : alpha), child, ply + 1, 1 - wtm, 1);
      } else if (classic_search) {
        v = -Search(-best - 1, -best, child, ply + 1, 1 - wtm, 1);
        if (v > best && v < beta)
          v = -Search(-beta, -(alpha > best ? alpha : best), child, ply + 1, 1 - wtm, 1);
      } else {
        bool gives_check = InCheck(1 - wtm);
        bool quiet_late = late && !gives_check;
        // Futility pruning, late move pruning and SEE pruning.
        if ((quiet_late && (futile || count > late_limit)) || (losing && !gives_check)) {
          searched = false;
        } else {
          // Late move reductions: a reduced null-window search first; only a
          // move that beats alpha there is searched again at full depth.
          int a = best > alpha ? best : alpha;
          int r = quiet_late ? Reduction(m) : 0;
          v = a + 1;
          if (r > 0) v = -Search(-a - 1, -a, child - r, ply + 1, 1 - wtm, 1);
          if (v > a) v = -Search(-a - 1, -a, child, ply + 1, 1 - wtm, 1);
          if (v > a && v < beta) v = -Search(-beta, -a, child, ply + 1, 1 - wtm, 1);
        }
      }
    }
    UnmakeMove(m, ply, wtm);
    PopPosition();
    if (time_budget < 1) return TRY_STOP;
    if (searched && v > best) {
      best = v;
      best_move = m;
      UpdatePv(ply, m);
      // A best line that rests on a repetition is marked up the tree, so that no
      // cutoff built on it is stored.
      ply_state[ply].search_flag = ply_state[ply + 1].search_flag;
      if (v >= beta) {
        if (ply_state[ply + 1].search_flag == 0 && !excluded) StoreHT(v, FAIL_HIGH, depth, ply, m);
        if (!excluded) LearnCorrection(v, FAIL_HIGH);
        RecordCounterMove(current_line[ply - 1], m, wtm, depth);
        if (!classic_search && !Captured(m) && !Promotion(m)) LearnQuietCutoff(m);
        return TRY_CUTOFF;
      }
    }
    if (searched && !classic_search && !Captured(m) && !Promotion(m) && n_quiets < QUIETS_KEPT) quiets[n_quiets++] = m;
    return TRY_GO_ON;
  }
};

// Evasion order: history, killer bonuses, and captures by their exchange value
// scaled far above everything else (saturated, never wrapped).
void ScoreEvasions(Move* begin, Move* end, int* scores, int wtm, int ply) {
  HistoryScores(begin, end, scores, wtm);
  Move k1 = Killer1(ply), k2 = Killer2(ply);
  for (Move* m = begin; m < end; m++, scores++) {
    if (Captured(*m)) {
      long long v = (long long)StaticExchange(From(*m), To(*m), wtm) * 1000000000LL;
      *scores = v > INT_MAX ? INT_MAX : v < INT_MIN + 1 ? INT_MIN + 1 : (int)v;
    } else if (*m == k1) {
      *scores += 5000000;
    } else if (*m == k2) {
      *scores += 2500000;
    }
  }
}

}  // namespace

int Search(int alpha, int beta, int depth, int ply, int wtm, int null_ok) {
  if (ply > sel_depth) sel_depth = ply;
  // Repetition (the row is emptied first so that a parent never copies a stale line).
  pv_length[ply] = 0;
  ply_state[ply].search_flag = 0;
  if (IsRepetition()) {
    ply_state[ply].search_flag = 1;
    return 0;
  }
  // Bare kings.
  if (pos.n_w_pieces + pos.n_w_pawns + pos.n_b_pieces + pos.n_b_pawns == 0) return 0;
  if (ply >= MAX_SEARCH_PLY) return Evaluate(alpha, beta, ply, wtm);

  // Mate distance: once a mate is known, no line here can end sooner than a
  // mate given by this node's move or later than being mated at it, so a
  // window outside those bounds has nothing left to find.
  if (!classic_search) {
    alpha = std::max(alpha, -(MATE - 10 * ply));
    beta = std::min(beta, MATE - 10 * (ply + 1));
    if (alpha >= beta) return alpha;
  }

  // Check extension.
  bool in_check = InCheck(wtm);
  if (in_check) depth += CHECK_EXTENSION;

  // Leaves go to the quiescence search.
  if (depth < ONE_PLY) return Quiesce(alpha, beta, ply, depth, wtm);

  // Tablebases.
  int s;
  if (PopCount(pos.occupied) <= 5 && ProbeTB(wtm, &s)) {
    if (s <= -MATE_BOUND) return s + 10 * ply;
    if (s >= MATE_BOUND) return s - 10 * ply;
    return s;
  }

  // Count the node, save the irreversible state, check the clock.
  stats.nodes++;
  SaveState(ply);
  if (TimeUp()) return 0;

  // Transposition table. A search that leaves a move out is not the
  // node's search: it neither reads nor writes the node's entry.
  Move hm = 0;
  const Move excluded = excluded_moves[ply];
  excluded_moves[ply] = 0;
  if (!excluded && ProbeHT(alpha, beta, depth, ply, &s, &hm)) return s;

  Node node;
  node.alpha = alpha;
  node.beta = beta;
  node.ply = ply;
  node.wtm = wtm;
  node.pv_node = alpha + 1 != beta;
  node.excluded = excluded;
  int start = first_free[ply];
  node.list_end = start;

  // The selective search prunes only where neither side is in check and no
  // mate score is in the window; it judges by the full static evaluation (the
  // classic search evaluates nothing here: an evaluation moves the lazy margin).
  bool selective = !classic_search && !in_check && alpha > -MATE_BOUND && beta < MATE_BOUND;
  int raw_eval = selective ? Evaluate(-INF_SCORE, INF_SCORE, ply, wtm) : 0;
  int eval = selective ? raw_eval + Correction(wtm, pos.pawn_hash_key) : 0;
  node_evals[ply] = selective ? eval : NO_EVAL;
  // A side whose evaluation rose since its last move cuts off above beta a
  // ply sooner; one whose evaluation fell tries fewer quiet moves. Where that
  // is unknown (near the root, after a check) it counts as rising.
  bool improving = selective && (ply < 3 || node_evals[ply - 2] == NO_EVAL || eval > node_evals[ply - 2]);

  // Reverse futility pruning: so far above beta this close to the leaves, a
  // move of the opponent's will not bring the score back.
  if (selective && !excluded && !node.pv_node && depth <= RFP_MAX_DEPTH &&
      eval - RFP_MARGIN * (depth - (improving ? ONE_PLY : 0)) / ONE_PLY >= beta)
    return eval;

  // Null move.
  // The selective search also asks that a piece can move: with every piece
  // walled in, passing is the zugzwang the null move must not assume away.
  bool has_piece = wtm ? pos.n_w_pieces > 0 : pos.n_b_pieces > 0;
  if (null_ok && !in_check && beta != -INF_SCORE && alpha + 1 == beta && has_piece && (!selective || eval >= beta) &&
      (classic_search || PieceCanMove(wtm))) {
    pos.hash_key ^= side_key;
    int ep = pos.ep_square;
    pos.ep_square = 0;
    current_line[ply] = 0;
    first_free[ply + 1] = start;
    int reduction = depth <= 600 ? 300 : 400;
    // The selective search reduces more the deeper the node and the further
    // the evaluation stands above beta.
    if (selective) {
      int margin = (eval - beta) * ONE_PLY / NULL_EVAL_DIV;
      int selective_reduction = NULL_BASE + depth / NULL_DEPTH_DIV + (margin < NULL_EVAL_MAX ? margin : NULL_EVAL_MAX);
      // The extra reduction never takes the reply into the quiescence search
      // where the plain one would not: a quiet mate threat shows only there.
      int keep = depth - reduction >= ONE_PLY ? depth - ONE_PLY : reduction;
      reduction = selective_reduction < keep ? selective_reduction : keep;
    }
    int v = -Search(-beta, 1 - beta, depth - reduction, ply + 1, 1 - wtm, 0);
    pos.hash_key ^= side_key;
    pos.ep_square = ep;
    if (time_budget < 1) return 0;
    // The selective search checks a cutoff by a search without the passed
    // move where a zugzwang is likely (a single piece) or costly to miss
    // (deep): only if the side can also move and stay above beta is it kept.
    if (v >= beta && selective && !null_verified &&
        ((wtm ? pos.n_w_pieces : pos.n_b_pieces) <= NULL_VERIFY_PIECES || depth >= NULL_VERIFY_DEPTH)) {
      first_free[ply + 1] = start;
      null_verified = true;
      v = Search(beta - 1, beta, depth - reduction, ply, wtm, 0);
      null_verified = false;
      if (time_budget < 1) return 0;
    }
    if (v >= beta) {
      StoreHT(beta, FAIL_HIGH, depth, ply, 0);
      return beta;
    }
    if (v <= -MATE_BOUND) depth += MATE_THREAT_EXTENSION;
  }
  // Internal iterative reduction: a node the table knows nothing of, off the
  // principal variation, is searched a ply shallower; it is rarely where the
  // result is decided, and its next visit finds the move to try first.
  if (selective && !excluded && !node.pv_node && hm == 0 && depth >= IIR_MIN_DEPTH) depth -= ONE_PLY;
  node.depth = depth;
  if (selective) {
    node.raw_eval = raw_eval;
    node.eval = eval;
    node.falling = !improving;
    node.hash_capture = !node.pv_node && hm && (Captured(hm) || Promotion(hm));
  }
  int see_limit = 0;
  if (selective && !node.pv_node) {
    node.futile = depth <= FUTILITY_MAX_DEPTH && eval + FUTILITY_BASE + FUTILITY_MARGIN * depth / ONE_PLY <= alpha;
    int d = depth / ONE_PLY;
    if (depth <= LMP_MAX_DEPTH) node.late_limit = improving ? LMP_BASE + d * d : (LMP_BASE + d * d) / 2;
    if (depth <= SEE_MAX_DEPTH) see_limit = SEE_MARGIN * (d > 1 ? d : 1);
  }

  // Singular extension: when the table's move beats every other by a margin
  // (they all fail low against its score less the margin at half the depth),
  // it is searched a ply deeper; when the others reach beta too, the node
  // cuts off with them.
  TableResult entry;
  if (!classic_search && !in_check && !excluded && hm && depth >= SE_MIN_DEPTH && ply < 2 * root_depth &&
      TableLookup(ply, &entry) &&
      entry.move == hm && entry.depth >= depth - SE_DEPTH_GAP && entry.flag != FAIL_LOW &&
      entry.score > -MATE_BOUND && entry.score < MATE_BOUND && ValidMove(hm, wtm)) {
    int singular_beta = entry.score - SE_MARGIN * depth / ONE_PLY;
    first_free[ply + 1] = start;
    excluded_moves[ply] = hm;
    int v = Search(singular_beta - 1, singular_beta, (depth - ONE_PLY) / 2, ply, wtm, 0);
    excluded_moves[ply] = 0;
    pv_length[ply] = 0;  // that search's line is no line of this node
    if (time_budget < 1) return 0;
    if (v < singular_beta) {
      node.extended = hm;
      node.extension = ONE_PLY;
    } else if (singular_beta >= beta) {
      return singular_beta;
    }
  }

  // Hash move.
  if (hm && ValidMove(hm, wtm)) {
    TryResult r = node.Try(hm);
    if (r == TRY_STOP) return 0;
    if (r == TRY_CUTOFF) return beta;
  }

  // Internal iterative deepening.
  Move im = 0;
  if (hm == 0 && null_ok && depth >= 201 && alpha + 1 != beta) {
    first_free[ply + 1] = start;
    int v = Search(alpha, beta, depth - IID_REDUCTION, ply + 1, wtm, 1);
    if (time_budget >= 1 && v <= alpha) {
      first_free[ply + 1] = start;
      Search(-INF_SCORE, beta, depth - IID_REDUCTION, ply + 1, wtm, 1);
    }
    if (time_budget < 1) return 0;
    if (pv_length[ply + 1] > 0) {
      im = pv[ply + 1][0];
      if (ValidMove(im, wtm)) {
        TryResult r = node.Try(im);
        if (r == TRY_STOP) return 0;
        if (r == TRY_CUTOFF) return beta;
      } else {
        im = 0;
      }
    }
  }

  // Counter move.
  Move cm = CounterMove(current_line[ply - 1], wtm);
  if (cm == hm || cm == im) cm = 0;
  if (cm && ValidMove(cm, wtm)) {
    TryResult r = node.Try(cm);
    if (r == TRY_STOP) return 0;
    if (r == TRY_CUTOFF) return beta;
  }

  Move* list = move_stack + start;
  int* scores = move_scores + start;

  if (!in_check) {
    // Captures and queen promotions, by exchange value and history.
    Move* end = GenerateCaptures(list, wtm);
    int n = (int)(end - list);
    node.list_end = start + n;
    ScoreCaptures(list, end, scores, wtm);
    SortMoves(list, scores, n);

    // Winning and even captures.
    for (int i = 0; i < n && scores[i] >= 1; i++) {
      Move m = list[i];
      if (m == hm || m == cm || m == im) continue;
      TryResult r = node.Try(m);
      if (r == TRY_STOP) return 0;
      if (r == TRY_CUTOFF) return beta;
      list[i] = 0;
    }

    // Killers.
    ClearKillers(ply + 1);
    Move k1 = Killer1(ply);
    if (k1 == hm || k1 == im || k1 == cm) k1 = 0;
    if (k1 && ValidMove(k1, wtm)) {
      TryResult r = node.Try(k1);
      if (r == TRY_STOP) return 0;
      if (r == TRY_CUTOFF) return beta;
    }
    Move k2 = Killer2(ply);
    if (k2 == hm || k2 == k1 || k2 == im || k2 == cm) k2 = 0;
    if (k2 && ValidMove(k2, wtm)) {
      TryResult r = node.Try(k2);
      if (r == TRY_STOP) return 0;
      if (r == TRY_CUTOFF) return beta;
    }

    // Everything else by history.
    Move* quiet_end = GenerateNonCaptures(end, wtm);
    if (classic_search)
      HistoryScores(end, quiet_end, scores + n, wtm);
    else
      QuietHistoryScores(end, quiet_end, scores + n, wtm, current_line[ply - 1], node.Earlier());
    n = (int)(quiet_end - list);
    node.list_end = start + n;
    for (int i = 0; i < n; i++) {
      // Once the pruning drops every quiet move that gives no check, the
      // order of the rest no longer matters.
      bool pruning_quiets = node.count > 0 && (node.futile || node.count >= node.late_limit);
      if (!pruning_quiets) PickBest(list + i, list + n, scores + i);
      Move m = list[i];
      if (m == 0 || m == hm || m == k1 || m == cm || m == k2 || m == im) continue;
      bool quiet = !Captured(m) && !Promotion(m);
      // A quiet move the pruning would drop anyway is not even made.
      if (quiet && pruning_quiets && !MayGiveCheck(m, wtm)) continue;
      // SEE pruning: a capture that loses this much is no better than a quiet move.
      bool losing = !quiet && see_limit && node.count > 0 && StaticExchange(From(m), To(m), wtm) < -see_limit;
      TryResult r = node.Try(m, quiet, losing);
      if (r == TRY_STOP) return 0;
      if (r == TRY_CUTOFF) {
        RecordKiller(m, ply);
        AddHistory(wtm, depth, m);
        return beta;
      }
    }

    // Stalemate; without the move left out, no other move.
    if (node.count == 0) return excluded ? alpha : 0;

    // Store the result.
    if (node.best > alpha) {
      if (!excluded) StoreHT(node.best, EXACT, depth, ply, node.best_move);
      RecordKiller(node.best_move, ply);
      AddHistory(wtm, depth, node.best_move);
      if (!excluded) node.LearnCorrection(node.best, EXACT);
    } else if (!excluded) {
      StoreHT(node.best, FAIL_LOW, depth, ply, node.best_move);
      node.LearnCorrection(node.best, FAIL_LOW);
    }
    RecordCounterMove(current_line[ply - 1], 0, wtm, depth);
    return node.best;
  }

  // In check: the evasions.
  Move* end = GenerateCheckEvasions(list, wtm);
  int n = (int)(end - list);
  if (n == 0) return -(MATE - 10 * ply);
  if (n == 1) {
    depth += SINGLE_REPLY_EXTENSION;
    node.depth = depth;
  }
  node.list_end = start + n;
  ScoreEvasions(list, end, scores, wtm, ply);
  for (int i = 0; i < n; i++) {
    PickBest(list + i, list + n, scores + i);
    Move m = list[i];
    if (m == hm || m == im || m == cm) continue;
    TryResult r = node.Try(m);
    if (r == TRY_STOP) return 0;
    if (r == TRY_CUTOFF) {
      if (!Captured(m)) {
        RecordKiller(m, ply);
        AddHistory(wtm, depth, m);
      }
      return beta;
    }
  }
  StoreHT(node.best, node.best > alpha ? EXACT : FAIL_LOW, depth, ply, node.best_move);
  RecordCounterMove(current_line[ply - 1], 0, wtm, depth);
  return node.best;
}
