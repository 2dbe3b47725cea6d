// What the self-play rig decides without running an engine: its command
// line, the time control, the opening file, the referee that keeps each
// game's position with the engine's own move generator and adjudicates its
// end, and the PGN text of a finished game. Kept in a header so that the
// tests reach it (every bench/*.cpp is a program of its own).
//
// The referee works on the one global position: each call loads the game's
// saved copy into `pos`, and the tables must have been built (InitTables)
// before the first game is set up.
#pragma once
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "board/epd.h"
#include "board/move_text.h"
#include "board/position.h"
#include "book/pgn_game.h"
#include "book/san.h"
#include "core/mix_random.h"
#include "core/output.h"
#include "driver/protocol_options.h"
#include "driver/uci.h"
#include "game/notation.h"
#include "movegen/make.h"
#include "movegen/position_check.h"

namespace selfplay {

// The blank-separated words of a text.
inline std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace((unsigned char)text[i])) i++;
    size_t start = i;
    while (i < text.size() && !std::isspace((unsigned char)text[i])) i++;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// ---- Numbers and time control ---------------------------------------------

// A finite decimal number and nothing else ("0.5", "10", "-3.25").
inline bool ParseDecimal(const std::string& text, double* value) {
  if (text.empty() || text.size() > 30) return false;
  for (char c : text)
    if (!std::isdigit((unsigned char)c) && c != '.' && c != '-' && c != '+') return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno || *end || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

struct TimeControl {
  int64_t base_ms = 10000;
  int64_t inc_ms = 100;
};

// "BASE+INC" or "BASE" in seconds (decimals allowed): the clock each side
// starts with and what it gains after each of its moves.
inline bool ParseTimeControl(const std::string& text, TimeControl* tc, std::string* why) {
  size_t plus = text.find('+');
  std::string base = text.substr(0, plus);
  std::string inc = plus == std::string::npos ? "0" : text.substr(plus + 1);
  double b, i;
  if (!ParseDecimal(base, &b) || !ParseDecimal(inc, &i) || b < 0 || i < 0) {
    *why = "time control '" + text + "' is not BASE+INCREMENT in seconds (e.g. 10+0.1)";
    return false;
  }
  if (b > 86400 || i > 3600 || std::llround(b * 1000) == 0) {
    *why = "time control '" + text + "' needs a base of more than 0 and at most a day";
    return false;
  }
  tc->base_ms = std::llround(b * 1000);
  tc->inc_ms = std::llround(i * 1000);
  return true;
}

// Milliseconds as seconds without trailing zeros: "10", "0.1", "2.25".
inline std::string SecondsText(int64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000) {
    std::string frac = std::to_string(1000 + ms % 1000).substr(1);
    while (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s;
}

// The PGN TimeControl tag: "10+0.1", "60".
inline std::string TimeControlText(const TimeControl& tc) {
  return tc.inc_ms ? SecondsText(tc.base_ms) + "+" + SecondsText(tc.inc_ms) : SecondsText(tc.base_ms);
}

// ---- Engine commands -------------------------------------------------------

// The words of a command line as a shell would split it for one program:
// blanks separate, '...' and "..." keep blanks, a backslash escapes the
// next character (outside single quotes). No variables, globs or pipes.
inline bool SplitCommand(const std::string& text, std::vector<std::string>* words, std::string* why) {
  words->clear();
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == '\\' && quote == '"' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) word += text[++i];
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) {
    *why = std::string("unclosed ") + quote + " in command: " + text;
    return false;
  }
  if (in_word) words->push_back(word);
  if (words->empty()) {
    *why = "empty engine command";
    return false;
  }
  return true;
}

// ---- Referee ---------------------------------------------------------------

enum class Ending { NONE, CHECKMATE, STALEMATE, REPETITION, FIFTY_MOVES, MATERIAL, MOVE_CAP };

constexpr const char* INITIAL_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class Referee {
 public:
  // "startpos" or a FEN (board and side required; rights, en-passant square
  // and counters optional). False, with the reason, for a position that
  // cannot be played.
  bool Setup(const std::string& fen, std::string* why) {
    std::lock_guard<std::mutex> hold(Lock());
    std::string text = fen == "startpos" ? INITIAL_FEN : fen;
    std::string epd;
    if (!NormalizeFen(text, &epd, why)) return false;
    std::vector<std::string> fields = SplitWords(text);
    halfmoves_ = fields.size() > 4 ? std::atoi(fields[4].c_str()) : 0;
    first_move_number_ = fields.size() > 5 ? std::max(1, std::atoi(fields[5].c_str())) : 1;
    // ReadEpd reports what it cannot read on the console; PositionProblem says it better.
    SilenceDiagnostics(true);
    ReadEpd(epd.c_str());
    SilenceDiagnostics(false);
    wtm_ = pos.wtm;
    if (const char* problem = PositionProblem(wtm_)) {
      *why = problem;
      return false;
    }
    // The position as it was set up: rights without their king and rook are dropped.
    start_fen_ = FenOfPos(halfmoves_, first_move_number_);
    white_first_ = wtm_ == 1;
    coordinates_.clear();
    san_.clear();
    notes_.clear();
    seen_.clear();
    board_ = pos;
    seen_.push_back(Key());
    return true;
  }

  // The legal move a UCI move text names ("e2e4", "e7e8q"); 0 for anything else.
  Move ParseCoordinate(const std::string& text) {
    std::lock_guard<std::mutex> hold(Lock());
    if ((size_t)CoordinateMoveLength(text.c_str()) != text.size()) return 0;
    pos = board_;
    return FindCoordinateMove(wtm_, text.c_str());
  }

  // Coordinates or standard algebraic notation ("Nf3", "O-O", "exd8=Q+").
  Move ParseAny(const std::string& text) {
    if ((size_t)CoordinateMoveLength(text.c_str()) == text.size()) return ParseCoordinate(text);
    std::lock_guard<std::mutex> hold(Lock());
    pos = board_;
    // The reader echoes every token and explains a failure on the console.
    SilenceDiagnostics(true);
    Move m = TestMove(text.c_str(), wtm_);
    SilenceDiagnostics(false);
    return m && IsLegalMove(m, wtm_) ? m : 0;
  }

  // Plays a legal move (from ParseCoordinate or ParseAny); the note, if
  // any, follows it in the PGN as a comment (the mover's score and depth).
  void Play(Move m, const std::string& note = "") {
    std::lock_guard<std::mutex> hold(Lock());
    pos = board_;
    san_.push_back(PgnMoveText(m, wtm_));
    notes_.push_back(note);
    // UCI's Fischer random mode writes every castling as the king taking its rook.
    coordinates_.push_back(fischer_random ? KingTakesRookText(m) : CoordinateText(m));
    halfmoves_ = Piece(m) == PAWN || Captured(m) ? 0 : halfmoves_ + 1;
    MakeMove(m, 0, wtm_);
    wtm_ = 1 - wtm_;
    pos.wtm = wtm_;
    board_ = pos;
    seen_.push_back(Key());
  }

  // Whether the game has ended here, and how. max_moves > 0 ends it as a
  // draw once that many moves of each side have been played.
  Ending Check(int max_moves) {
    std::lock_guard<std::mutex> hold(Lock());
    pos = board_;
    Move list[MAX_MOVES];
    if (GenerateLegalMoves(list, wtm_) == list) return *CheckSign(wtm_) == '#' ? Ending::CHECKMATE : Ending::STALEMATE;
    if (NoMateAtAll()) return Ending::MATERIAL;
    if (halfmoves_ >= 100) return Ending::FIFTY_MOVES;
    int same = 0;
    for (const RepetitionKey& k : seen_) same += k == seen_.back();
    if (same >= 3) return Ending::REPETITION;
    if (max_moves > 0 && Plies() >= 2 * max_moves) return Ending::MOVE_CAP;
    return Ending::NONE;
  }

  // Whether the side could ever give mate, however the other side helped: not
  // with the king alone (a lone minor against a bare king ends the game by
  // itself). A side that runs out of time against one that cannot mate draws.
  bool CanMate(bool white) const {
    std::lock_guard<std::mutex> hold(Lock());
    pos = board_;
    Bitboard own = white ? pos.w_pieces : pos.b_pieces;
    return !NoMateAtAll() && (own & ~(pos.w_king | pos.b_king)) != 0;
  }

  bool WhiteToMove() const { return wtm_ == 1; }
  bool WhiteMovedFirst() const { return white_first_; }
  int FirstMoveNumber() const { return first_move_number_; }
  int Plies() const { return (int)san_.size(); }
  int HalfmoveClock() const { return halfmoves_; }
  const std::string& StartFen() const { return start_fen_; }
  // The current position as FEN, all six fields.
  std::string Fen() const {
    std::lock_guard<std::mutex> hold(Lock());
    pos = board_;
    return FenOfPos(halfmoves_, first_move_number_ + (Plies() + (white_first_ ? 0 : 1)) / 2);
  }
  // The current position, for callers that ask their own questions of it
  // (load it into `pos` first).
  const Position& Board() const { return board_; }
  const std::vector<std::string>& Coordinates() const { return coordinates_; }
  const std::vector<std::string>& San() const { return san_; }
  const std::vector<std::string>& Notes() const { return notes_; }

  // The UCI command that sets up the current position, with the moves of
  // `then` played after it (the expected reply of a ponder search).
  std::string PositionCommand(const std::vector<std::string>& then = {}) const {
    std::string line = "position fen " + start_fen_;
    if (!coordinates_.empty() || !then.empty()) line += " moves";
    for (const std::string& m : coordinates_) line += " " + m;
    for (const std::string& m : then) line += " " + m;
    return line;
  }

 private:
  // Two positions are the same when the same men stand on the same squares,
  // the same side is to move, the castling rights agree, and so do the
  // en-passant captures that can actually be made.
  struct RepetitionKey {
    uint64_t men_and_side;
    int castle;
    int ep_square;
    bool operator==(const RepetitionKey& o) const {
      return men_and_side == o.men_and_side && castle == o.castle && ep_square == o.ep_square;
    }
  };
  RepetitionKey Key() const {
    int ep = 0;
    if (pos.ep_square) {
      Move list[MAX_MOVES];
      Move* end = GenerateLegalMoves(list, wtm_);
      for (Move* m = list; m < end; m++)
        if (Piece(*m) == PAWN && To(*m) == pos.ep_square) ep = pos.ep_square;
    }
    return {pos.hash_key, pos.castle & (CASTLE_WK | CASTLE_WQ | CASTLE_BK | CASTLE_BQ), ep};
  }

  // `pos` as FEN with the given move counters.
  static std::string FenOfPos(int halfmoves, int move_number) {
    // Rook files in Fischer random leave no doubt which rook a right names.
    std::string fen = WriteEpd(fischer_random != 0);
    while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    return fen + " " + std::to_string(halfmoves) + " " + std::to_string(move_number);
  }

  // Neither side can ever mate: bare kings with at most one minor piece, or
  // with bishops only, all on squares of one colour.
  static bool NoMateAtAll() {
    if (pos.w_pawns | pos.b_pawns | pos.rooks_queens) return false;
    Bitboard knights = pos.w_knights | pos.b_knights, bishops = pos.w_bishops | pos.b_bishops;
    if (PopCount(knights | bishops) <= 1) return true;
    const Bitboard dark = 0xAA55AA55AA55AA55ULL;
    return knights == 0 && ((bishops & dark) == 0 || (bishops & ~dark) == 0);
  }

  // The move texts come from static buffers and `pos` is loaded per call,
  // so games played side by side take turns here.
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }

  Position board_{};
  int wtm_ = 1;
  int halfmoves_ = 0;
  int first_move_number_ = 1;
  bool white_first_ = true;
  std::string start_fen_;
  std::vector<std::string> coordinates_, san_, notes_;
  std::vector<RepetitionKey> seen_;  // every position of the game, the current one last
};

// ---- Openings --------------------------------------------------------------

// The opening a run starts at: --start N taken modulo the number of
// openings, so that the same N repeats a run's openings; 0 without one.
inline size_t FirstOpening(long long start, size_t openings) {
  return start < 0 || openings == 0 ? 0 : (size_t)(start % (long long)openings);
}

struct Opening {
  std::string fen = "startpos";
  std::vector<std::string> moves;  // coordinates
  int line = 0;                    // in the file, from 1
};

// One opening per line: moves from the initial position in standard
// algebraic notation or coordinates, move numbers allowed ("1. e4 e5 2. Nf3"),
// or a FEN optionally followed by "moves" and moves. '#' starts a comment;
// blank lines are skipped. Every move is checked; the first fault is named
// with its line and the whole file refused.
inline bool ReadOpenings(std::istream& in, const std::string& file, std::vector<Opening>* openings, std::string* why) {
  openings->clear();
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    std::string where = file + " line " + std::to_string(number) + ": ";
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    Opening o;
    o.line = number;
    size_t i = 0;
    if (words[0].find('/') != std::string::npos) {
      o.fen.clear();
      for (; i < words.size() && words[i] != "moves"; i++) o.fen += (o.fen.empty() ? "" : " ") + words[i];
      if (i < words.size()) i++;
    }
    Referee game;
    std::string problem;
    if (!game.Setup(o.fen, &problem)) {
      *why = where + "bad FEN (" + problem + ")";
      return false;
    }
    for (; i < words.size(); i++) {
      // Move numbers, also glued to the move ("12.Nf3", "3...Bb4").
      std::string w = words[i];
      size_t digits = 0;
      while (digits < w.size() && std::isdigit((unsigned char)w[digits])) digits++;
      if (digits && digits < w.size() && w[digits] == '.') {
        while (digits < w.size() && w[digits] == '.') digits++;
        w.erase(0, digits);
        if (w.empty()) continue;
      }
      Move m = game.ParseAny(w);
      if (!m) {
        *why = where + "'" + w + "' is not a legal move there";
        return false;
      }
      game.Play(m);
    }
    if (game.Check(0) != Ending::NONE) {
      *why = where + "the line ends the game";
      return false;
    }
    o.moves = game.Coordinates();
    openings->push_back(o);
  }
  if (in.bad()) {
    *why = "cannot read " + file;
    return false;
  }
  if (openings->empty()) {
    *why = file + " holds no openings";
    return false;
  }
  return true;
}

// The Fischer random start position of number n (0..959, the usual
// numbering: 518 is the usual start) as FEN with the rooks' files for the
// castling rights.
inline std::string FischerStartFen(int n) {
  char rank[9] = "........";
  auto place = [&](int nth_empty, char piece) {
    for (int f = 0; f < 8; f++)
      if (rank[f] == '.' && nth_empty-- == 0) {
        rank[f] = piece;
        return;
      }
  };
  rank[2 * (n % 4) + 1] = 'B';  // the bishop of the light squares: b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = 'B';  // of the dark squares: a, c, e or g
  n /= 4;
  place(n % 6, 'Q');
  n /= 6;
  static const int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  // The further knight first, so that the nearer one's count is not moved.
  place(knights[n][1], 'N');
  place(knights[n][0], 'N');
  place(0, 'R');
  place(0, 'K');
  place(0, 'R');
  std::string white = rank, black = white, rights;
  for (char& c : black) c = (char)std::tolower((unsigned char)c);
  for (int f = 7; f >= 0; f--)
    if (white[f] == 'R') rights += (char)('A' + f);
  for (int f = 7; f >= 0; f--)
    if (white[f] == 'R') rights += (char)('a' + f);
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + rights + " - 0 1";
}

// The 960 start positions as openings, numbered from 1 in their line field
// (the position's number plus one).
inline std::vector<Opening> FischerOpenings() {
  std::vector<Opening> openings;
  for (int n = 0; n < 960; n++) {
    Opening o;
    o.fen = FischerStartFen(n);
    o.line = n + 1;
    openings.push_back(o);
  }
  return openings;
}

// ---- PGN -------------------------------------------------------------------

// A finished game as PGN: the tags in the order given (SetUp and FEN added
// when the game did not start from the initial position), the moves in
// standard notation with their numbers in lines of at most 79 characters,
// a comment saying how it ended, and the result.
// What an engine's UCI "info" line says of its search.
struct InfoReport {
  int depth = 0;
  bool mate = false;
  int value = 0;  // centipawns, or moves to mate (negative: being mated)
};

// Reads the depth and score of an "info" line into r; false for a line
// without an exact score (no score, a bound, or no info line at all), which
// leaves r as it was.
inline bool ReadInfo(const std::string& line, InfoReport* r) {
  std::vector<std::string> w = SplitWords(line);
  if (w.empty() || w[0] != "info") return false;
  InfoReport out = *r;
  bool scored = false;
  for (size_t i = 1; i < w.size(); i++) {
    if (w[i] == "pv" || w[i] == "string") break;  // moves and free text are no fields
    if (w[i] == "lowerbound" || w[i] == "upperbound") return false;
    bool has_next = i + 1 < w.size();
    if (w[i] == "depth" && has_next) {
      out.depth = std::atoi(w[++i].c_str());
    } else if (w[i] == "score" && i + 2 < w.size() && (w[i + 1] == "cp" || w[i + 1] == "mate")) {
      out.mate = w[i + 1] == "mate";
      out.value = std::atoi(w[i + 2].c_str());
      scored = true;
      i += 2;
    }
  }
  if (scored) *r = out;
  return scored;
}

// The same from an xboard engine's thinking line: "depth score time nodes
// pv", the score in hundredths, a mate as 100000 + moves (negative when
// mated). False for any other line.
inline bool ReadXboardThinking(const std::string& line, InfoReport* r) {
  std::vector<std::string> w = SplitWords(line);
  long long n[4];
  if (w.size() < 4) return false;
  for (int i = 0; i < 4; i++)
    if (!ParseNumber(w[(size_t)i], &n[i])) return false;
  r->depth = (int)n[0];
  r->mate = std::llabs(n[1]) >= 100000 && std::llabs(n[1]) < 101000;
  r->value = r->mate ? (int)(n[1] > 0 ? n[1] - 100000 : n[1] + 100000) : (int)n[1];
  return true;
}

// A move's PGN comment: the mover's own score in pawns (or "+M3", "-M2"),
// the depth and the seconds, e.g. "+0.35/12 0.451s"; the time alone
// without a score.
inline std::string MoveNote(const InfoReport* r, int64_t ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%03llds", (long long)(ms / 1000), (long long)(ms % 1000));
  std::string time = text;
  if (!r) return time;
  if (r->mate)
    std::snprintf(text, sizeof text, "%sM%d/%d ", r->value < 0 ? "-" : "+", r->value < 0 ? -r->value : r->value, r->depth);
  else
    std::snprintf(text, sizeof text, "%+.2f/%d ", r->value / 100.0, r->depth);
  return text + time;
}

inline std::string PgnText(const std::vector<std::pair<std::string, std::string>>& tags, const Referee& game,
                           const std::string& result, const std::string& comment) {
  std::string out;
  for (const auto& t : tags) out += "[" + t.first + " \"" + EscapeTagValue(t.second) + "\"]\n";
  if (game.StartFen() != INITIAL_FEN) {
    out += "[SetUp \"1\"]\n";
    out += "[FEN \"" + game.StartFen() + "\"]\n";
  }
  out += "\n";
  std::vector<std::string> units;
  int number = game.FirstMoveNumber();
  bool white = game.WhiteMovedFirst();
  for (size_t i = 0; i < game.San().size(); i++) {
    std::string unit;
    if (white) unit = std::to_string(number) + ". ";
    // A Black move after a comment takes its number again, as after the start.
    else if (i == 0 || !game.Notes()[i - 1].empty()) unit = std::to_string(number) + "... ";
    units.push_back(unit + game.San()[i]);
    if (!game.Notes()[i].empty()) units.push_back("{" + game.Notes()[i] + "}");
    if (!white) number++;
    white = !white;
  }
  if (!comment.empty()) {
    // Braces end a PGN comment; the text must not hold one.
    std::string text = comment;
    for (char& c : text)
      if (c == '}' || c == '{') c = ' ';
    units.push_back("{" + text + "}");
  }
  units.push_back(result);
  size_t column = 0;
  for (const std::string& u : units) {
    if (column && column + 1 + u.size() > 79) {
      out += "\n";
      column = 0;
    }
    if (column) {
      out += " ";
      column++;
    }
    out += u;
    column += u.size();
  }
  out += "\n\n";
  return out;
}

// ---- Command line ----------------------------------------------------------

// The protocol an engine is spoken to in.
enum class Proto { UCI, XBOARD };
inline const char* ProtoName(Proto p) { return p == Proto::UCI ? "uci" : "xboard"; }

struct EngineSettings {
  Proto proto = Proto::UCI;
  bool proto_given = false;  // --proto1/--proto2: a soak keeps it for every game
  std::string command;
  std::vector<std::string> argv;
  std::string name;  // empty: the name the engine gives itself
  struct Option {
    std::string name, value;
    bool button = false;  // set without a value
  };
  std::vector<Option> options;
};

struct Settings {
  EngineSettings engines[2];
  TimeControl tc;
  bool clock = true;     // false with --nodes or --depth and no --tc
  long long nodes = 0;   // 0: no node limit
  int depth = 0;         // 0: no depth limit
  int grace_ms = 100;    // past the clock before a move counts as too late
  int wait_s = 30;       // for uciok, readyok and a move without a clock
  int games = 0;         // 0: until the test decides, or one round of the openings
  bool sprt = false;
  double elo0 = 0, elo1 = 0;
  std::string openings;  // empty: the file kept with the rig
  long long start_opening = -1;  // --start: where in the openings the run starts; -1: not given
  int concurrency = 2;
  std::string pgn = "selfplay.pgn";
  int max_moves = 0;     // 0: no cap
  bool fischer = false;  // --variant 960: Fischer random from its start positions
  bool ponder = false;   // --ponder: both engines think on the opponent's time
  bool soak = false;     // --soak: the settings vary from game to game
  long long series = -1;   // --series: the soak's generator; -1: drawn at random
  long long first_game = 0;  // --from: the first game of the series' sequence to play
  std::string faults = "selfplay-faults.txt";
  bool help = false;
};

// Reads the command line into *s; false with the reason for anything it
// cannot use. --help stops the reading.
inline bool ParseArguments(int argc, const char* const* argv, Settings* s, std::string* why) {
  bool tc_given = false;
  auto number = [&](const std::string& name, const std::string& text, long long low, long long high, long long* out) {
    long long v;
    if (!ParseNumber(text, &v) || v < low || v > high) {
      *why = name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
             text + "'";
      return false;
    }
    *out = v;
    return true;
  };
  auto option = [&](const std::string& name, const std::string& text, EngineSettings* e) {
    size_t eq = text.find('=');
    EngineSettings::Option o;
    // UCI names may hold blanks inside; blanks at the ends of name and value are the shell's.
    for (const std::string& w : SplitWords(text.substr(0, eq))) o.name += (o.name.empty() ? "" : " ") + w;
    if (o.name.empty()) {
      *why = name + " needs NAME=VALUE (or NAME for a button), not '" + text + "'";
      return false;
    }
    o.button = eq == std::string::npos;
    if (!o.button) {
      o.value = text.substr(eq + 1);
      o.value.erase(0, o.value.find_first_not_of(" \t"));
      o.value.erase(o.value.find_last_not_of(" \t") + 1);
    }
    e->options.push_back(o);
    return true;
  };
  for (int i = 1; i < argc; i++) {
    std::string name = argv[i], value;
    if (name == "--help" || name == "-h" || name == "-help") {
      s->help = true;
      return true;
    }
    size_t eq = name.find('=');
    bool inline_value = name.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = name.substr(eq + 1);
      name.erase(eq);
    }
    auto next = [&](std::string* out) {
      if (inline_value) {
        *out = value;
        inline_value = false;
        return true;
      }
      if (i + 1 >= argc) {
        *why = name + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    // The options that take a whole number, with their ranges.
    struct Whole {
      const char* name;
      long long low, high;
      long long* wide;
      int* narrow;
    } wholes[] = {
        {"--nodes", 1, 1000000000000LL, &s->nodes, nullptr}, {"--depth", 1, 100, nullptr, &s->depth},
        {"--grace", 0, 60000, nullptr, &s->grace_ms},         {"--wait", 1, 86400, nullptr, &s->wait_s},
        {"--games", 1, 100000000, nullptr, &s->games},        {"--concurrency", 1, 64, nullptr, &s->concurrency},
        {"--maxmoves", 0, 100000, nullptr, &s->max_moves},   {"--start", 0, 1000000000000LL, &s->start_opening, nullptr},
        {"--series", 0, 1000000000000LL, &s->series, nullptr},    {"--from", 0, 100000000, &s->first_game, nullptr},
    };
    const Whole* whole = nullptr;
    for (const Whole& w : wholes)
      if (name == w.name) whole = &w;
    std::string v;
    if (whole) {
      long long n;
      if (!next(&v) || !number(name, v, whole->low, whole->high, &n)) return false;
      if (whole->wide) *whole->wide = n;
      else *whole->narrow = (int)n;
    } else if (name == "--engine1" || name == "--engine2") {
      EngineSettings& e = s->engines[name.back() - '1'];
      if (!next(&e.command) || !SplitCommand(e.command, &e.argv, why)) {
        if (why->rfind(name, 0) != 0) *why = name + ": " + *why;
        return false;
      }
    } else if (name == "--name1" || name == "--name2") {
      if (!next(&s->engines[name.back() - '1'].name)) return false;
    } else if (name == "--option1" || name == "--option2") {
      if (!next(&v) || !option(name, v, &s->engines[name.back() - '1'])) return false;
    } else if (name == "--option") {
      if (!next(&v) || !option(name, v, &s->engines[0]) || !option(name, v, &s->engines[1])) return false;
    } else if (name == "--tc") {
      if (!next(&v) || !ParseTimeControl(v, &s->tc, why)) return false;
      tc_given = true;
    } else if (name == "--proto1" || name == "--proto2") {
      EngineSettings& e = s->engines[name.back() - '1'];
      if (!next(&v)) return false;
      if (v != "uci" && v != "xboard") {
        *why = name + " is uci or xboard, not '" + v + "'";
        return false;
      }
      e.proto = v == "uci" ? Proto::UCI : Proto::XBOARD;
      e.proto_given = true;
    } else if (name == "--ponder" || name == "--soak") {
      (name == "--ponder" ? s->ponder : s->soak) = true;
    } else if (name == "--faults") {
      if (!next(&s->faults)) return false;
    } else if (name == "--openings") {
      if (!next(&s->openings)) return false;
    } else if (name == "--pgn") {
      if (!next(&s->pgn)) return false;
    } else if (name == "--variant") {
      if (!next(&v)) return false;
      if (v != "960" && v != "normal") {
        *why = "--variant is 960 or normal, not '" + v + "'";
        return false;
      }
      s->fischer = v == "960";
    } else if (name == "--sprt") {
      std::string low, high;
      if (inline_value || i + 2 >= argc) {
        *why = "--sprt needs two Elo values: ELO0 ELO1";
        return false;
      }
      low = argv[++i];
      high = argv[++i];
      if (!ParseDecimal(low, &s->elo0) || !ParseDecimal(high, &s->elo1) || s->elo0 >= s->elo1 ||
          std::fabs(s->elo0) > 1000 || std::fabs(s->elo1) > 1000) {
        *why = "--sprt needs two Elo values ELO0 < ELO1 (e.g. 0 10), not '" + low + " " + high + "'";
        return false;
      }
      s->sprt = true;
    } else {
      *why = "unknown argument '" + std::string(argv[i]) + "' (see --help)";
      return false;
    }
    if (inline_value) {
      *why = name + " takes no value";
      return false;
    }
  }
  for (int k = 0; k < 2; k++)
    if (s->engines[k].argv.empty()) {
      *why = "--engine" + std::to_string(k + 1) + " is missing (see --help)";
      return false;
    }
  s->clock = tc_given || (s->nodes == 0 && s->depth == 0);
  if (s->fischer && (s->engines[0].proto == Proto::XBOARD || s->engines[1].proto == Proto::XBOARD || s->soak)) {
    *why = "--variant 960 is played over UCI only (not with --proto xboard or --soak)";
    return false;
  }
  if (s->soak && (s->sprt || s->nodes || s->depth || tc_given)) {
    *why = "--soak chooses the controls itself: no --tc, --nodes, --depth or --sprt with it";
    return false;
  }
  if ((s->series >= 0 || s->first_game) && !s->soak) {
    *why = "--series and --from belong to --soak";
    return false;
  }
  if (s->fischer)
    for (EngineSettings& e : s->engines) e.options.push_back({"UCI_Chess960", "true", false});
  return true;
}

// ---- xboard ----------------------------------------------------------------

// The NAME=VALUE pairs of an xboard "feature" line, values unquoted
// ("feature myname=\"Quelm 1\" ping=1" gives myname "Quelm 1", ping "1");
// empty for any other line. A quote left open takes the rest of the line.
inline std::vector<std::pair<std::string, std::string>> ReadFeatures(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> w = SplitWords(line);
  if (w.empty() || w[0] != "feature") return out;
  size_t i = line.find("feature") + 7;
  while (i < line.size()) {
    while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
    size_t eq = line.find('=', i);
    if (i >= line.size() || eq == std::string::npos) break;
    std::string name = line.substr(i, eq - i), value;
    i = eq + 1;
    if (i < line.size() && line[i] == '"') {
      size_t close = line.find('"', i + 1);
      if (close == std::string::npos) close = line.size();
      value = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !std::isspace((unsigned char)line[end])) end++;
      value = line.substr(i, end - i);
      i = end;
    }
    if (name.find_first_of(" \t") == std::string::npos && !name.empty()) out.push_back({name, value});
  }
  return out;
}

// The name of an option a "feature option=" value offers: the text before
// " -spin", " -check" and the like ("Hash -spin 64 2 512" offers Hash).
inline std::string FeatureOptionName(const std::string& value) {
  size_t dash = value.find(" -");
  std::string name = value.substr(0, dash);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The move of an engine's "move e2e4" line; empty for any other line.
inline std::string XboardMove(const std::string& line) {
  std::vector<std::string> w = SplitWords(line);
  return w.size() == 2 && w[0] == "move" ? w[1] : std::string();
}

// ---- Controls and soak settings --------------------------------------------

// How a game's moves are limited.
enum class ControlKind { INCREMENT, SESSION, MOVE_TIME, DEPTH };

struct SideSetup {
  Proto proto = Proto::UCI;
  int threads = 0;  // 0: left as the engine has it
  int hash_mb = 0;  // 0: left as the engine has it
  int elo = 0;      // 0: left as the engine has it; FULL_STRENGTH; else UCI_LimitStrength with UCI_Elo
};
constexpr int FULL_STRENGTH = -1;

// Everything one game is played with.
struct GameSetup {
  ControlKind kind = ControlKind::INCREMENT;
  TimeControl tc;          // INCREMENT, SESSION (base a session, no increment)
  int session_moves = 0;   // SESSION: moves per session
  int move_seconds = 0;    // MOVE_TIME
  int depth = 0;           // DEPTH, or with a clock (--depth with --tc)
  long long nodes = 0;     // with or without a clock (--nodes)
  bool ponder = false;
  bool new_game = true;    // ucinewgame before the game (xboard always gets new)
  int interrupt_percent = 0;  // chance a move that a stop/isready or ?/ping interrupts
  SideSetup side[2];       // engine 1, engine 2
  size_t opening = 0;      // soak: the opening's index; otherwise the pair's
  uint64_t events = 0;     // start of the game's random events

  bool Clocked() const { return kind == ControlKind::INCREMENT || kind == ControlKind::SESSION; }
  // The cores the game keeps busy: one engine's threads at a time, both
  // engines' when one ponders while the other thinks.
  int Slots() const {
    int a = std::max(1, side[0].threads), b = std::max(1, side[1].threads);
    return ponder ? a + b : std::max(a, b);
  }
};

// The kind of control as the soak counts it.
inline std::string ControlName(const GameSetup& g) {
  switch (g.kind) {
    case ControlKind::INCREMENT: return TimeControlText(g.tc);
    case ControlKind::SESSION: return std::to_string(g.session_moves) + "/" + SecondsText(g.tc.base_ms) + "s";
    case ControlKind::MOVE_TIME: return "fixed time";
    case ControlKind::DEPTH: return "fixed depth";
  }
  return "";
}

// The setup in one line, for the PGN and the fault records.
inline std::string SetupText(const GameSetup& g) {
  std::string t = ControlName(g);
  if (g.kind == ControlKind::MOVE_TIME) t += " " + std::to_string(g.move_seconds) + " s";
  if (g.kind == ControlKind::DEPTH) t += " " + std::to_string(g.depth);
  t += g.ponder ? ", ponder on" : ", ponder off";
  if (!g.new_game) t += ", no ucinewgame";
  for (int k = 0; k < 2; k++) {
    const SideSetup& s = g.side[k];
    t += ", engine " + std::to_string(k + 1) + " " + ProtoName(s.proto);
    if (s.threads) t += " threads " + std::to_string(s.threads);
    if (s.hash_mb) t += " hash " + std::to_string(s.hash_mb);
    if (s.elo > 0) t += " elo " + std::to_string(s.elo);
  }
  return t;
}

// The PGN TimeControl tag of a setup: "2+0.02", "40/5", "-" without a clock.
inline std::string TimeControlTag(const GameSetup& g) {
  if (g.kind == ControlKind::INCREMENT) return TimeControlText(g.tc);
  if (g.kind == ControlKind::SESSION) return std::to_string(g.session_moves) + "/" + SecondsText(g.tc.base_ms);
  return "-";
}

// The setup every game of an ordinary run has.
inline GameSetup FixedSetup(const Settings& s) {
  GameSetup g;
  g.kind = s.clock ? ControlKind::INCREMENT : ControlKind::DEPTH;
  g.tc = s.tc;
  g.depth = s.depth;
  g.nodes = s.nodes;
  g.ponder = s.ponder;
  for (int k = 0; k < 2; k++) g.side[k].proto = s.engines[k].proto;
  return g;
}

// The setup of soak game `game` (from 0) of the run with this series: the
// same series and number give the same game, so a run can be split into
// chunks (--from) or one game played again. What --proto1/--proto2 and
// --ponder fix stays fixed.
inline GameSetup SoakSetup(const Settings& s, uint64_t series, long long game, size_t openings) {
  // The engine's mixing generator, started from the series and the number:
  // the same figures on every machine, unlike the standard distributions.
  MixRandom random;
  random.Start(series * 0x9E3779B97F4A7C15ULL + (uint64_t)game * 0xD1B54A32D192ED03ULL + 1);
  auto pick = [&](uint64_t n) { return (int)(random.Next() % n); };
  GameSetup g;
  int kind = pick(100);
  if (kind < 30) {
    g.kind = ControlKind::INCREMENT;
    g.tc = {1000, 10};
  } else if (kind < 55) {
    g.kind = ControlKind::INCREMENT;
    g.tc = {2000, 20};
  } else if (kind < 75) {
    g.kind = ControlKind::SESSION;
    g.tc = {5000, 0};
    g.session_moves = 40;
  } else if (kind < 85) {
    g.kind = ControlKind::MOVE_TIME;
    g.move_seconds = 1;  // xboard's st counts whole seconds
  } else {
    g.kind = ControlKind::DEPTH;
    g.depth = 3 + pick(5);
  }
  g.ponder = s.ponder || pick(2) == 1;
  g.new_game = pick(5) != 0;
  g.interrupt_percent = 4;
  static const int hashes[] = {2, 8, 16, 64};
  for (int k = 0; k < 2; k++) {
    SideSetup& side = g.side[k];
    side.proto = s.engines[k].proto_given ? s.engines[k].proto : pick(2) ? Proto::XBOARD : Proto::UCI;
    side.threads = 1 + pick(2);
    side.hash_mb = hashes[pick(4)];
    side.elo = pick(4) == 0 ? 1350 + 50 * pick(14) : FULL_STRENGTH;
  }
  g.opening = openings ? (size_t)(random.Next() % openings) : 0;
  g.events = random.Next();
  return g;
}

// What the clock holds after a move that took `used` ms, the mover's
// `moves`-th: the time less what it used, plus the increment, plus a new
// session's base when a session ends with it.
inline int64_t ClockAfterMove(const GameSetup& g, int64_t clock, int64_t used, int moves) {
  int64_t left = std::max<int64_t>(clock - used, 0) + g.tc.inc_ms;
  if (g.kind == ControlKind::SESSION && g.session_moves && moves % g.session_moves == 0) left += g.tc.base_ms;
  return left;
}

// The moves to the end of the session for a side that has played `moves`; 0
// without sessions.
inline int MovesToGo(const GameSetup& g, int moves) {
  return g.kind == ControlKind::SESSION && g.session_moves ? g.session_moves - moves % g.session_moves : 0;
}

// The xboard command that sets the control: "level 40 0:05 0",
// "level 0 0:02 0.02", "st 1", "sd 5". The base is whole seconds, at least
// one; the time commands give the true clock before every move anyway.
inline std::string XboardControl(const GameSetup& g) {
  if (g.kind == ControlKind::MOVE_TIME) return "st " + std::to_string(g.move_seconds);
  if (g.kind == ControlKind::DEPTH) return "sd " + std::to_string(g.depth);
  int64_t seconds = std::max<int64_t>(1, (g.tc.base_ms + 999) / 1000);
  std::string two = std::to_string(100 + seconds % 60).substr(1);
  return "level " + std::to_string(g.session_moves) + " " + std::to_string(seconds / 60) + ":" + two + " " +
         SecondsText(g.tc.inc_ms);
}

// The UCI go command of a move: clocks (White's, Black's) and the moves to
// go, or the fixed time, depth or nodes.
inline std::string UciGo(const GameSetup& g, const int64_t clock[2], int moves_to_go, bool ponder) {
  std::string go = ponder ? "go ponder" : "go";
  if (g.Clocked()) {
    go += " wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc " +
          std::to_string(g.tc.inc_ms) + " binc " + std::to_string(g.tc.inc_ms);
    if (moves_to_go) go += " movestogo " + std::to_string(moves_to_go);
  }
  if (g.kind == ControlKind::MOVE_TIME) go += " movetime " + std::to_string(1000LL * g.move_seconds);
  if (g.nodes) go += " nodes " + std::to_string(g.nodes);
  if (g.depth) go += " depth " + std::to_string(g.depth);
  return go;
}

// ---- Faults ----------------------------------------------------------------

enum Fault {
  NO_FAULT,
  TIME_LOSS,
  ILLEGAL_MOVE,
  CRASH,
  HANG,               // no answer where one was due
  UNASKED_MOVE,       // a move while none was asked for
  NO_PONDER_MOVE,     // a bestmove without ponder while pondering, from a line of 2+ plies
  UNREADABLE,         // a line the rig cannot read, or the engine's complaint about one of the rig's
  FAULT_KINDS
};

inline const char* FaultName(Fault f) {
  static const char* const names[] = {"none",       "time loss",      "illegal move",    "crash",
                                      "hang",       "unasked move",   "no ponder move",  "unreadable line"};
  return names[f];
}

// Whether a UCI engine's line is one of the protocol's (id, option, info,
// readyok, bestmove and the rest); anything else is a line a GUI cannot read.
inline bool IsUciEngineLine(const std::string& line) {
  static const char* const words[] = {"id", "uciok", "readyok", "bestmove", "copyprotection", "registration",
                                      "info", "option"};
  std::string w = UciCommandWord(line);
  if (w.empty()) return true;
  return std::any_of(std::begin(words), std::end(words), [&](const char* x) { return w == x; });
}

// Whether an xboard engine's line says it could not use what the rig sent
// ("Error (...): ...", "Illegal move: ...").
inline bool IsXboardComplaint(const std::string& line) {
  return line.rfind("Error", 0) == 0 || line.rfind("Illegal move", 0) == 0;
}

}  // namespace selfplay
