// The evaluation of a game drawn as an SVG chart.
#pragma once
#include <string>
#include <vector>

struct EvalChart {
  std::string title;  // players and result, as plain text
  int first_move = 1;        // move number of the first half-move
  bool black_first = false;  // the game starts with Black to move
  // One entry per position from the start on: White's view in hundredths of
  // a pawn, or +-(100000 + moves) for a mate (as StandardScore gives it).
  std::vector<int> evals;
  // The NAG of the move that led to each position (0 none, 6 ?!, 2 ?, 4 ??).
  std::vector<int> marks;
};

// Clipped at +-10 pawns, mates drawn at the edge; a zero line, the move
// numbers along the bottom, the title on top. Text is escaped for XML and
// bytes that are no UTF-8 become '?'.
std::string EvalChartSvg(const EvalChart& chart);
