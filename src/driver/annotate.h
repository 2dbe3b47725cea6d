// Game annotation (-annotate): every game of a PGN file replayed, each
// position searched, and the game written back with the evaluation after
// every move, the moves that lose marked and the engine's line beside them.
#pragma once
#include <string>

struct AnnotateSettings {
  std::string pgn_file;
  std::string out_file;  // empty: AnnotatedName(pgn_file)
  int max_time = 100;    // hundredths of a second per position, taken as given
  int max_ply = 0;       // depth limit in plies; 0 = none
  bool chart = false;    // one SVG evaluation chart per game
};

// What a move loses, in hundredths of a pawn from the mover's view, decides
// its mark. Scores are clipped at LOSS_CLIP (a mate counts as that much), so
// a won position that stays won is never marked.
constexpr int LOSS_CLIP = 500;
constexpr int INACCURACY_LOSS = 50;  // $6, ?!
constexpr int MISTAKE_LOSS = 100;    // $2, ?
constexpr int BLUNDER_LOSS = 200;    // $4, ??
// The engine's line shown beside a marked move holds at most this many half-moves.
constexpr int LINE_PLIES = 16;

// Annotates every game of the file; returns the exit status: 1 when a game
// had a move that could not be played, or a file could not be read or
// written, else 0.
int AnnotatePgn(const AnnotateSettings& settings);
// The mode as the command-line options set it up.
int RunAnnotate();

// The score of side wtm's position as the [%eval] comment shows it: White's
// view in pawns with two decimals ("0.35", "-1.20"), or "#N"/"#-N" for a
// mate in N moves for White or for Black ("#0"/"#-0": already mated).
std::string EvalText(int score, int wtm);
// The NAG for a move losing `loss` hundredths of a pawn: 6, 2, 4 or 0.
int LossMark(int loss);
// In the opening a small loss is the engine's taste rather than a finding,
// and a shallow search's mistake may be theory: up to move OPENING_MOVES no
// inaccuracy is marked, and a mistake only from a search at least
// OPENING_MARK_DEPTH plies deep (a blunder always).
constexpr int OPENING_MOVES = 10;
constexpr int OPENING_MARK_DEPTH = 10;
// The NAG of a move numbered move_number in the game, losing `loss` at a
// comparison of `depth` plies; a move of the book in use gets none.
int MoveMark(int loss, bool book_move, int move_number, int depth);
// "games.pgn" -> "games.annotated.pgn"; other names get ".annotated.pgn" added.
std::string AnnotatedName(const std::string& pgn_file);
// The chart of game n beside the output: "out.pgn" -> "out-n.svg".
std::string ChartName(const std::string& out_name, int n);
