#include "driver/annotate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "board/epd.h"
#include "board/position.h"
#include "book/book.h"
#include "book/pgn_game.h"
#include "book/san.h"
#include "core/clock.h"
#include "core/output.h"
#include "core/score.h"
#include "core/settings.h"
#include "driver/eval_chart.h"
#include "driver/options.h"
#include "driver/uci.h"
#include "game/game_record.h"
#include "game/notation.h"
#include "movegen/make.h"
#include "movegen/position_check.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "search/rootmove.h"
#include "search/search.h"
#include "search/time_control.h"

namespace {

const std::string ANNOTATOR = std::string("Quelm ") + QUELM_VERSION;
// The game record holds this many half-moves; the game is searched backwards
// through it, so a longer game is annotated up to there.
constexpr int MAX_PLIES = MAX_GAME_MOVES - 1;
constexpr int OUTPUT_LINE = 79;

// What the searches of one position found, per completed iteration.
struct PositionEval {
  bool terminal = false;  // no search: mate, stalemate or bare kings
  int depth = 0;          // deepest completed iteration (0 for a terminal position)
  std::vector<int> scores;               // by depth, side to move's view
  std::vector<std::vector<Move>> lines;  // the principal variation by depth

  int Score(int d) const { return terminal ? scores[0] : scores[d]; }
  int Deepest() const { return Score(depth); }
};

PositionEval* recording = nullptr;

// Keeps each iteration that ran to its end; an interrupted one searched only
// some of the moves and its score is no score of that depth.
void RecordIteration() {
  if (!recording || time_budget < 1) return;
  PositionEval& e = *recording;
  if ((int)e.scores.size() <= iteration) {
    e.scores.resize(iteration + 1, 0);
    e.lines.resize(iteration + 1);
  }
  e.scores[iteration] = root_score;
  const RootMove& r = root_info.moves[0];
  e.lines[iteration].assign(r.pv, r.pv + std::min(r.pv_length, LINE_PLIES));
  e.depth = std::max(e.depth, iteration);
}

void SearchPosition(int wtm, const AnnotateSettings& settings, PositionEval* e) {
  Move list[MAX_MOVES];
  if (PopCount(pos.occupied) <= 2 || GenerateLegalMoves(list, wtm) == list) {
    e->terminal = true;
    bool mated = PopCount(pos.occupied) > 2 && *CheckSign(wtm) == '#';
    e->scores.assign(1, mated ? -MATE : 0);
    return;
  }
  recording = e;
  Move ponder;
  // Every position is searched, also one with a single legal move.
  SearchLimits limits;
  limits.analysis = true;
  if (settings.max_ply > 0) limits.depth = std::max(settings.max_ply, 2);
  // The time is taken as given, however short: no floor raises it.
  limits.time = TimeBudget{settings.max_time, true};
  Think(wtm, limits, &ponder);
  if (e->depth == 0) {
    // Not even the first iteration fitted the time: it is run to its end, so
    // that every move has an evaluation.
    limits.depth = 2;
    limits.time = FixedBudget(OPEN_ENDED);
    Think(wtm, limits, &ponder);
  }
  recording = nullptr;
}

// Move text as lines of at most OUTPUT_LINE characters, broken between units.
class MoveTextWriter {
 public:
  void Add(const std::string& unit) {
    if (!line_.empty() && line_.size() + 1 + unit.size() > OUTPUT_LINE) Break();
    if (!line_.empty()) line_ += ' ';
    line_ += unit;
  }
  std::string Finish() {
    Break();
    return text_;
  }

 private:
  void Break() {
    if (line_.empty()) return;
    text_ += line_ + "\n";
    line_.clear();
  }
  std::string line_, text_;
};

std::string Number(int move_number, int wtm) { return std::to_string(move_number) + (wtm ? "." : "..."); }

std::string Comment(int score, int wtm, int depth) {
  return "{[%eval " + EvalText(score, wtm) + "] [%depth " + std::to_string(depth) + "]}";
}

std::string Players(const PgnGame& game) {
  const std::string* w = game.Tag("White");
  const std::string* b = game.Tag("Black");
  return (w ? *w : std::string("?")) + " - " + (b ? *b : std::string("?"));
}

std::string Seconds(int64_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", hundredths * 0.01);
  return text;
}

// The file is replaced only once the new text is complete.
bool WriteWhole(const std::string& name, const std::string& text) {
  std::string part = name + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::remove(part.c_str());
      return false;
    }
  }
  return std::rename(part.c_str(), name.c_str()) == 0;
}

class Annotator {
 public:
  explicit Annotator(const AnnotateSettings& settings) : settings_(settings) {}
  int Run();

 private:
  void AnnotateGame(const PgnGame& game, int number);
  void Say(const std::string& line) { ProtocolLine(line); }

  const AnnotateSettings& settings_;
  std::string out_name_;
  std::ofstream part_;  // the output under its temporary name
  int games_ = 0, faults_ = 0, plies_ = 0, charts_ = 0;
  bool write_failed_ = false;
};

int Annotator::Run() {
  const std::string& in_name = settings_.pgn_file;
  struct stat st;
  if (stat(in_name.c_str(), &st) != 0) {
    Say("Cannot open file " + in_name);
    return 1;
  }
  if (S_ISDIR(st.st_mode)) {
    Say("Cannot read " + in_name + " : it is a directory");
    return 1;
  }
  std::ifstream in(in_name, std::ios::binary);
  if (!in.is_open()) {
    Say("Cannot open file " + in_name);
    return 1;
  }
  out_name_ = settings_.out_file.empty() ? AnnotatedName(in_name) : settings_.out_file;
  // Opened before the first search, so that a place that cannot be written
  // is known at once; renamed only once complete.
  const std::string part_name = out_name_ + ".part";
  part_.open(part_name, std::ios::binary | std::ios::trunc);
  if (!part_.is_open()) {
    Say("Cannot write file " + out_name_);
    return 1;
  }
  int64_t start = ReadClock();
  PgnGameReader reader(in);
  PgnGame game;
  while (reader.Next(&game)) AnnotateGame(game, ++games_);
  int status = faults_ ? 1 : 0;
  if (reader.ReadFailed()) {
    Say("Cannot read " + in_name + " beyond game " + std::to_string(games_));
    status = 1;
  }
  part_.flush();
  bool written = (bool)part_;
  part_.close();
  if (games_ == 0) {
    std::remove(part_name.c_str());
    Say("No games in " + in_name + " : nothing to annotate");
    return 1;
  }
  if (!written || std::rename(part_name.c_str(), out_name_.c_str()) != 0) {
    std::remove(part_name.c_str());
    Say("Cannot write file " + out_name_);
    status = 1;
  }
  if (write_failed_) status = 1;
  Say("Annotated " + std::to_string(games_) + " games, " + std::to_string(plies_) + " half-moves, in " +
      Seconds(ReadClock() - start) + " seconds; " + std::to_string(faults_) + " with a fault; written to " +
      out_name_ + (settings_.chart ? " with " + std::to_string(charts_) + " charts" : ""));
  return status;
}

void Annotator::AnnotateGame(const PgnGame& game, int number) {
  int64_t start = ReadClock();
  const std::string who = "Game " + std::to_string(number) + " (" + Players(game) + ")";
  for (const std::string& note : game.notes) Say(who + ": " + note);

  // The start: the initial position, or the FEN tag's.
  std::string fault;
  bool set_up = true;
  int first_number = 1;
  const std::string* fen = game.Tag("FEN");
  if (fen) {
    std::string epd, why;
    if (!NormalizeFen(*fen, &epd, &why)) {
      fault = "FEN " + *fen + " cannot be set up: " + why;
      set_up = false;
    } else {
      ReadEpd(epd.c_str());
      // The sixth field is the number of the first move.
      std::vector<std::string> fields;
      size_t at = 0;
      while (fields.size() < 6) {
        size_t from = fen->find_first_not_of(" \t", at);
        if (from == std::string::npos) break;
        at = fen->find_first_of(" \t", from);
        fields.push_back(fen->substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
      }
      if (fields.size() == 6) first_number = (int)std::min(std::max(std::atol(fields[5].c_str()), 1L), 100000L);
      if (const char* problem = PositionProblem(pos.wtm)) {
        fault = "FEN " + *fen + " cannot be set up: " + problem;
        set_up = false;
      }
    }
  } else {
    SetInitialPosition();
  }
  const int first_wtm = pos.wtm;
  ResetGame(first_wtm);

  // Replay the moves as far as they go.
  std::vector<Move> moves;
  std::vector<std::string> texts;
  // The moves from the start that the book in use offers.
  int book_moves = 0;
  int wtm = first_wtm;
  auto MoveName = [&](size_t i, const std::string& word) {
    int half = (int)i + (first_wtm ? 0 : 1);
    return "move " + Number(first_number + half / 2, half % 2 == 0) + " " + word;
  };
  for (size_t i = 0; fault.empty() && i < game.moves.size(); i++) {
    if ((int)i >= MAX_PLIES) {
      fault = MoveName(i, game.moves[i]) + " is beyond the " + std::to_string(MAX_PLIES) +
              " half-moves that can be annotated";
      break;
    }
    Move m = TestMove(game.moves[i].c_str(), wtm);
    if (!m) {
      fault = MoveName(i, game.moves[i]) + " is not legal here";
      break;
    }
    texts.push_back(PgnMoveText(m, wtm));
    if (book_moves == (int)i && use_books && IsBookMove(m, wtm)) book_moves++;
    moves.push_back(m);
    PlayGivenMove(m);
    wtm = 1 - wtm;
  }
  if (!fault.empty()) {
    Say(who + ": " + fault);
    faults_++;
  }

  // Search from the last position back to the first: what the later
  // positions leave in the tables informs the earlier ones.
  const int n = (int)moves.size();
  std::vector<PositionEval> evals(n + 1);
  if (set_up) {
    for (int i = n; i >= 0; i--) {
      SearchPosition(pos.wtm, settings_, &evals[i]);
      if (i > 0) TakeBack();
    }
  }

  // Marks and lines, from searches of the same depth on both sides of each move.
  std::vector<int> marks(n + 1, 0);
  std::vector<int> line_depth(n + 1, 0);
  auto Clip = [](int score) { return std::clamp(score, -LOSS_CLIP * 10, LOSS_CLIP * 10); };
  int counts[7] = {0};
  for (int i = 0; set_up && i < n; i++) {
    const PositionEval& before = evals[i];
    const PositionEval& after = evals[i + 1];
    if (before.terminal) continue;
    // Both scores must look equally far ahead: the search of the position
    // after the move to d - 1 plies ends where the search before it to d
    // plies ends along that move. Comparing equal iteration numbers would
    // set a search one ply deeper against the other, and the evaluation's
    // swing between odd and even depths would pass for a loss. A position
    // without moves has its exact score.
    int d = after.terminal ? before.depth : std::min(before.depth, after.depth + 1);
    int sb = before.Score(d);
    int sa = after.terminal ? after.Deepest() : after.Score(std::min(std::max(d - 1, 2), after.depth));
    if (d >= (int)before.lines.size()) continue;
    const std::vector<Move>& line = before.lines[d];
    if (line.empty() || line[0] == moves[i]) continue;
    int loss = (Clip(sb) - Clip(-sa)) / 10;
    int half = i + (first_wtm ? 0 : 1);
    marks[i + 1] = MoveMark(loss, i < book_moves, first_number + half / 2, d);
    if (!marks[i + 1]) continue;
    line_depth[i + 1] = d;
    counts[marks[i + 1]]++;
  }

  // The game text.
  std::string text;
  for (const auto& tag : game.tags)
    if (tag.first != "Annotator") text += "[" + tag.first + " \"" + EscapeTagValue(tag.second) + "\"]\n";
  text += std::string("[Annotator \"") + ANNOTATOR + "\"]\n\n";
  MoveTextWriter w;
  // Replay again to write the lines, which need the positions before each move.
  if (set_up) {
    int side = first_wtm;
    for (int i = 0; i < n; i++) {
      int half = i + (first_wtm ? 0 : 1);
      int move_number = first_number + half / 2;
      w.Add(Number(move_number, side) + " " + texts[i]);
      if (marks[i + 1]) w.Add("$" + std::to_string(marks[i + 1]));
      const PositionEval& after = evals[i + 1];
      w.Add(Comment(after.Deepest(), 1 - side, after.depth));
      if (i + 1 == book_moves) w.Add("{end of book}");
      if (marks[i + 1]) {
        // The engine's line from the position before the move, in place of it.
        const PositionEval& before = evals[i];
        const std::vector<Move>& line = before.lines[line_depth[i + 1]];
        int s = side, k = 0;
        std::vector<std::string> units;
        for (; k < (int)line.size() && IsLegalMove(line[k], s); k++) {
          int h = half + k;
          std::string unit;
          if (k == 0 || s) unit = Number(first_number + h / 2, s) + " ";
          unit += PgnMoveText(line[k], s);
          units.push_back(unit);
          if (k == 0) units.push_back(Comment(before.Score(line_depth[i + 1]), side, line_depth[i + 1]));
          SaveState(k);
          MakeMove(line[k], k, s);
          s = 1 - s;
        }
        for (int j = k - 1; j >= 0; j--) {
          s = 1 - s;
          UnmakeMove(line[j], j, s);
        }
        if (!units.empty()) {
          units.front() = "(" + units.front();
          units.back() += ")";
          for (const std::string& u : units) w.Add(u);
        }
      }
      PlayGivenMove(moves[i]);
      side = 1 - side;
    }
  }
  if (!fault.empty()) {
    // A brace of the faulty text would end the comment early.
    std::string comment = fault;
    std::replace(comment.begin(), comment.end(), '{', '(');
    std::replace(comment.begin(), comment.end(), '}', ')');
    w.Add("{" + comment + "}");
  }
  std::string result = game.result;
  if (result.empty()) {
    const std::string* tag = game.Tag("Result");
    result = tag && (*tag == "1-0" || *tag == "0-1" || *tag == "1/2-1/2") ? *tag : "*";
    Say(who + ": the game has no result at its end; written as " + result);
  }
  w.Add(result);
  text += w.Finish() + "\n";
  part_ << text;
  plies_ += n;

  if (settings_.chart) {
    EvalChart chart;
    chart.title = Players(game) + ": " + result;
    chart.first_move = first_number;
    chart.black_first = !first_wtm;
    int side = first_wtm;
    for (int i = 0; set_up && i <= n; i++) {
      int v = StandardScore(evals[i].Deepest());
      chart.evals.push_back(side ? v : -v);
      chart.marks.push_back(marks[i]);
      side = 1 - side;
    }
    std::string name = ChartName(out_name_, number);
    if (WriteWhole(name, EvalChartSvg(chart))) {
      charts_++;
    } else {
      Say("Cannot write file " + name);
      write_failed_ = true;
    }
  }
  Say(who + ": " + std::to_string(n) + " half-moves, " + std::to_string(counts[6]) + " ?!, " +
      std::to_string(counts[2]) + " ?, " + std::to_string(counts[4]) + " ??, " + Seconds(ReadClock() - start) +
      " seconds");
}

}  // namespace

std::string EvalText(int score, int wtm) {
  int v = StandardScore(score);
  if (!wtm) v = -v;
  char text[32];
  if (v >= 100000 || v <= -100000)
    std::snprintf(text, sizeof text, "#%s%d", v < 0 ? "-" : "", (v < 0 ? -v : v) - 100000);
  else
    std::snprintf(text, sizeof text, "%s%d.%02d", v < 0 ? "-" : "", (v < 0 ? -v : v) / 100, (v < 0 ? -v : v) % 100);
  return text;
}

int MoveMark(int loss, bool book_move, int move_number, int depth) {
  int mark = LossMark(loss);
  if (book_move) return 0;
  // A blunder is plain at any depth.
  if (move_number > OPENING_MOVES || mark == 4) return mark;
  return mark == 2 && depth >= OPENING_MARK_DEPTH ? mark : 0;
  return mark;
}

int LossMark(int loss) {
  if (loss >= BLUNDER_LOSS) return 4;
  if (loss >= MISTAKE_LOSS) return 2;
  if (loss >= INACCURACY_LOSS) return 6;
  return 0;
}

std::string AnnotatedName(const std::string& pgn_file) {
  const std::string ext = ".pgn";
  std::string stem = pgn_file;
  if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
    stem.resize(stem.size() - ext.size());
  return stem + ".annotated.pgn";
}

std::string ChartName(const std::string& out_name, int n) {
  const std::string ext = ".pgn";
  std::string stem = out_name;
  if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
    stem.resize(stem.size() - ext.size());
  return stem + "-" + std::to_string(n) + ".svg";
}

int AnnotatePgn(const AnnotateSettings& settings) {
  int saved_output = iteration_output;
  bool was_silent = DiagnosticsSilenced();
  // The searches, the move reader and the set-ups talk on standard output;
  // in this mode only the annotator's own lines are wanted there.
  SilenceDiagnostics(true);
  iteration_output = ITERATION_SILENT;
  SetIterationHook(RecordIteration);
  int status = Annotator(settings).Run();
  SetIterationHook(nullptr);
  iteration_output = saved_output;
  SilenceDiagnostics(was_silent);
  return status;
}

int RunAnnotate() {
  AnnotateSettings settings;
  settings.pgn_file = annotate_file;
  settings.out_file = out_file;
  if (max_time_given) settings.max_time = max_time;
  if (max_ply_given) settings.max_ply = max_ply;
  settings.chart = chart_mode != 0;
  return AnnotatePgn(settings);
}
