#include "driver/edit_mode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "board/epd.h"
#include "game/game_record.h"
#include "driver/xboard.h"
#include "driver/input.h"
#include "movegen/position_check.h"
#include "eval/pawn_hash.h"
#include "search/hash.h"

namespace {

// Only this much of each line is looked at.
constexpr int EDIT_LINE = 64;

int PieceType(char c) {
  switch (std::tolower((unsigned char)c)) {
    case 'p': return PAWN;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'q': return QUEEN;
    case 'k': return KING;
  }
  return 0;
}

// The square named by the two characters, or -1 when they name none.
int ParseSquare(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8') return -1;
  return (text[0] - 'a') + 8 * (text[1] - '1');
}

std::string EpdBoard(const int* board, int wtm) {
  static const char letters[] = "kqrbnp.PNBRQK";
  std::string text;
  for (int rank = 7; rank >= 0; rank--) {
    for (int file = 0; file < 8; file++) {
      int code = board[8 * rank + file];
      text += code ? letters[code + KING] : '1';
    }
    text += rank ? '/' : ' ';
  }
  std::cout << "EDIT MODE : wtm = " << wtm << std::endl;
  text += wtm ? 'w' : 'b';
  return text;
}

}  // namespace

void EditMode() {
  std::cout << "Entering Edit Mode" << std::endl;
  std::cout << "The Queue looks like : " << std::endl;
  for (const std::string& waiting : input_queue) std::cout << waiting << std::endl;
  std::cout << std::endl;

  int edit_board[64] = {};
  int edit_colour = 1;
  for (;;) {
    while (input_queue.empty()) {
      if (WaitForInput(100) < 0) {
        // The GUI went away in the middle of the dialogue.
        if (input_eof) std::exit(0);
        std::cout << "Edit mode : no more input, position unchanged" << std::endl;
        return;
      }
    }
    char text[EDIT_LINE + 1];
    size_t length = std::min(input_queue.front().size(), (size_t)EDIT_LINE);
    std::memcpy(text, input_queue.front().data(), length);
    text[length] = 0;
    RemoveQueueLine();
    std::cout << "Edit mode : got [" << text << "]" << std::endl;

    char c = (char)std::tolower((unsigned char)text[0]);
    if (c == '.') break;
    if (c == '#') {
      std::memset(edit_board, 0, sizeof edit_board);
    } else if (c == 'c') {
      edit_colour = 1 - edit_colour;
    } else if (c == 'x' || PieceType(c)) {
      int square = ParseSquare(text + 1);
      if (square < 0) {
        // Reported and skipped: one bad line must not end the set-up.
        std::cout << "Edit mode : no square a1..h8 after the piece letter, line ignored : [" << text << "]"
                  << std::endl;
        continue;
      }
      int type = c == 'x' ? 0 : PieceType(c);
      edit_board[square] = edit_colour ? type : -type;
    }
  }

  std::string epd = EpdBoard(edit_board, game_wtm);
  std::cout << "str = " << epd << std::endl;
  ReadEpd(epd.c_str());
  ClearHT();
  ClearPawnHash();
  // Force mode stays as it was: a GUI that set the position up in force mode
  // replays moves next and must not get a reply to them.
  white_clock = black_clock = 6000;
  ResetGame(game_wtm);
  const char* problem = PositionProblem(game_wtm);
  if (problem) std::cout << "Illegal position : " << problem << std::endl;
  std::cout << "Board : ";
  PrintBoard();
}
