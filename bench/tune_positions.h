// Positions for fitting the evaluation to game results: which results give
// a label, which positions are quiet enough for a static evaluation to be
// judged against the outcome, and which plies of a game are kept. Kept in a
// header so that the tests reach it (every bench/*.cpp is a program of its
// own).
//
// Games are replayed by the self-play referee, on the one global position;
// the tables must have been built (InitTables) first.
#pragma once
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "book/pgn_game.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "search/order.h"
#include "selfplay_rules.h"

namespace tune {

// The game's score for White as the label writes it; nullptr for a game
// without a decisive or drawn result.
inline const char* WhiteScore(const std::string& result) {
  if (result == "1-0") return "1";
  if (result == "0-1") return "0";
  if (result == "1/2-1/2") return "0.5";
  return nullptr;
}

// Whether side wtm, to move in `pos`, stands where a static evaluation can
// be set against the outcome: not in check, with a move to make (mate and
// stalemate are scored by rule, not by the evaluation), no promotion and no
// capture that the exchange count says wins material. An even trade leaves
// the balance as it is, so it does not count.
inline bool IsQuiet(int wtm) {
  if (Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm)) return false;
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  if (end == list) return false;
  for (Move* m = list; m < end; m++) {
    if (Promotion(*m)) return false;
    if (Captured(*m) && StaticExchange(From(*m), To(*m), wtm) > 0) return false;
  }
  return true;
}

struct SampleSettings {
  int skip_plies = 16;  // the opening is the book's, not the evaluation's
  // Neighbouring positions of a game say nearly the same; an odd step also
  // takes both sides to move.
  int every = 3;
  long long max_positions = 0;  // 0: no limit
};

enum class GameUse { USED, NO_RESULT, BAD };

// Collects "FEN;score" lines game by game, each position's first four FEN
// fields at most once over all games.
class Sampler {
 public:
  explicit Sampler(const SampleSettings& settings) : settings_(settings) {}

  // Replays the game and appends its kept positions to *lines. A game
  // without a usable result is left alone; a game whose start or one of
  // whose moves cannot be played is BAD, with the reason in *why, and gives
  // no line (its result may belong to moves that were never read).
  GameUse AddGame(const PgnGame& game, std::vector<std::string>* lines, std::string* why) {
    const char* score = WhiteScore(game.result);
    if (!score) return GameUse::NO_RESULT;
    selfplay::Referee board;
    const std::string* fen = game.Tag("FEN");
    std::string problem;
    if (!board.Setup(fen ? *fen : "startpos", &problem)) {
      *why = "FEN \"" + *fen + "\" cannot be set up: " + problem;
      return GameUse::BAD;
    }
    std::vector<std::pair<std::string, std::string>> found;  // first four fields, line
    for (size_t ply = 0;; ply++) {
      int past = (int)ply - settings_.skip_plies;
      if (past >= 0 && past % settings_.every == 0) {
        pos = board.Board();
        if (IsQuiet(pos.wtm)) {
          std::string text = board.Fen();
          size_t counters = text.rfind(' ', text.rfind(' ') - 1);
          found.emplace_back(text.substr(0, counters), text + ";" + score);
        }
      }
      if (ply == game.moves.size()) break;
      Move m = board.ParseAny(game.moves[ply]);
      if (!m) {
        int half = (int)ply + (board.WhiteMovedFirst() ? 0 : 1);
        *why = "move " + std::to_string(board.FirstMoveNumber() + half / 2) + (half % 2 ? "... " : ". ") +
               game.moves[ply] + " is not legal there";
        return GameUse::BAD;
      }
      board.Play(m);
    }
    for (auto& f : found) {
      if (Full()) break;
      if (!seen_.insert(f.first).second) continue;
      lines->push_back(std::move(f.second));
      written_++;
    }
    return GameUse::USED;
  }

  bool Full() const { return settings_.max_positions > 0 && written_ >= settings_.max_positions; }
  long long Written() const { return written_; }

 private:
  SampleSettings settings_;
  std::unordered_set<std::string> seen_;
  long long written_ = 0;
};

}  // namespace tune
