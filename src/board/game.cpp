/*
 * Plays and takes back the moves of a game and writes moves as text. A move to be played is looked
 * up in the generated list, the state before it is saved under its index, and only then is it made
 * on the board; taking back uses the same record in the opposite direction. The record, the saved
 * states and the global position must stay in step, so game.wtm and pos.wtm change together. The
 * functions that return text hand out static buffers, which their next call overwrites.
 */
#include "board/game.h"

#include <cstring>
#include <iostream>

#include "driver/options.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"
#include "search/hashlist.h"
#include "search/order.h"

GameRecord game;

// Empties the record and sets both copies of the side to move, but moves no men: the board itself
// has to be set up separately.
void ResetGame(int wtm) {
  ClearRepetitions();
  game.n_played = 0;
  game.wtm = wtm;
  pos.wtm = wtm;
}

// A full record forgets its oldest move so that play can go on; that move can
// no longer be taken back.
static void MakeRoom() {
  // Entry i of the three arrays belongs to the same move, so they must shift together; the last
  // slot then comes free and n_played drops to MAX_GAME_MOVES - 1.
  if (game.n_played < MAX_GAME_MOVES) return;
  std::memmove(game.moves, game.moves + 1, (MAX_GAME_MOVES - 1) * sizeof(Move));
  std::memmove(game.ep_flag, game.ep_flag + 1, (MAX_GAME_MOVES - 1) * sizeof(int));
  std::memmove(game_state, game_state + 1, (MAX_GAME_MOVES - 1) * sizeof(StateRecord));
  game.n_played--;
}

// Plays the first generated move that `matches` accepts; false when none does.
template <class Match>
static bool PlayMatching(Match matches) {
  Move list[MAX_MOVES];
  Move* end = GenerateMoves(list, game.wtm);
  for (Move* m = list; m < end; m++) {
    if (!matches(*m)) continue;
    // Room comes first because it may lower n_played, the index of all the stores below. The state
    // is saved before MakeMove changes the board.
    MakeRoom();
    SaveGameState(game.n_played);
    game.moves[game.n_played] = *m;
    PushPosition();
    AgeHistory();
    MakeMove(*m, 0, game.wtm);
    // Kept for each move so that TakeBack can put it back into ep_capture[0] before it calls
    // UnmakeMove.
    game.ep_flag[game.n_played] = ep_capture[0];
    game.wtm = 1 - game.wtm;
    pos.wtm = game.wtm;  // MakeMove leaves it; EPD text and diagrams read it
    // The age counts modulo 8: 7 is followed by 0, and TakeBack steps from 0 back to 7.
    pos.age = (uint8_t)((pos.age + 1) & 7);
    game.n_played++;
    return true;
  }
  return false;
}

// The generated move supplies the piece and captured fields, so callers need only the squares. The
// promotion must agree as well: a generated queen promotion is not found with promotion 0.
void PlayMove(int from, int to, int promotion) {
  bool played = PlayMatching([&](Move m) { return From(m) == from && To(m) == to && Promotion(m) == promotion; });
  if (!played)
    std::cout << "Make move : cannot find move " << from << " " << to << " " << promotion << std::endl;
}

void PlayGivenMove(Move move) {
  PlayMatching([&](Move m) { return m == move; });
}

void TakeBack() {
  if (game.n_played <= 0) {
    std::cout << "UndoMove : cannot undo" << std::endl;
    return;
  }
  int n = game.n_played - 1;
  RestoreGameState(n);
  // The side is turned back first because UnmakeMove is given the side that made the move, not the
  // side now to move.
  game.wtm = 1 - game.wtm;
  pos.wtm = game.wtm;
  ep_capture[0] = game.ep_flag[n];
  UnmakeMove(game.moves[n], 0, game.wtm);
  pos.age = (uint8_t)((pos.age - 1) & 7);
  game.n_played = n;
  PopPosition();
}

int GameLength() { return game.n_played; }

// Points into the live record, so playing or taking back a move changes what the caller sees.
const Move* GameMoves(int* n) {
  *n = game.n_played;
  return game.moves;
}

// ---------------------------------------------------------------- move text

static const char piece_letters[] = " PNBRQK";

// Writes the short text through step 4 into out; false when a field is out of range.
static bool ShortText(Move move, char* out) {
  int piece = Piece(move), captured = Captured(move), promotion = Promotion(move);
  char* p = out;
  if (piece < 1 || piece > 6) {
    std::strcpy(out, "wrong piece type");
    return false;
  }
  if (piece != PAWN) *p++ = piece_letters[piece];
  else if (captured) *p++ = (char)('a' + File(From(move)));
  if (captured) *p++ = 'x';
  *p++ = (char)('a' + File(To(move)));
  *p++ = (char)('1' + Rank(To(move)));
  if (promotion) {
    // The complaint is copied to the start of out and so replaces the part of the move already
    // written.
    if (promotion < KNIGHT || promotion > QUEEN) {
      std::strcpy(out, "wrong piece type to promote to");
      return false;
    }
    *p++ = piece_letters[promotion];
  }
  *p = 0;
  return true;
}

const char* MoveText(Move move) {
  static char buffer[40];
  if (ShortText(move, buffer)) std::strcat(buffer, " ");
  return buffer;
}

const char* MoveTextWithCheck(Move move, int wtm) {
  static char buffer[40];
  if (!ShortText(move, buffer)) return buffer;
  int king = wtm ? pos.w_king_sq : pos.b_king_sq;
  if (Attacked(king, 1 - wtm)) {
    Move list[MAX_MOVES];
    // An end pointer equal to the start of the list means no legal reply, which together with the
    // check is mate.
    std::strcat(buffer, GenerateLegalMoves(list, wtm) == list ? "#" : "+");
  }
  std::strcat(buffer, " ");
  return buffer;
}

void PrintMove(Move move) {
  int piece = Piece(move), captured = Captured(move), promotion = Promotion(move);
  if (piece < 1 || piece > 6) std::cout << "wrong piece type";
  else if (piece != PAWN) std::cout << piece_letters[piece];
  else if (captured) std::cout << (char)('a' + File(From(move)));
  if (captured) std::cout << 'x';
  std::cout << (char)('a' + File(To(move))) << Rank(To(move)) + 1;
  if (promotion) {
    if (promotion < KNIGHT || promotion > QUEEN) std::cout << "wrong piece type to promote to";
    else std::cout << piece_letters[promotion];
  }
  // The captured man follows in brackets: a pawn taking a pawn on d5 from e4 prints "exd5(p)".
  if (captured) {
    std::cout << '(';
    if (captured == PAWN) std::cout << 'p';
    else if (captured > PAWN && captured <= KING) std::cout << piece_letters[captured];
    else std::cout << "wrong piece type";
    std::cout << ')';
  }
  std::cout << ' ' << std::flush;
}

void PrintMoveList(const Move* moves) {
  for (; *moves; moves++) PrintMove(*moves);
}

void WritePv(const Move* moves, int n, int wtm) {
  if (!report_open) return;
  for (int i = 0; i < n; i++) {
    // The variation ends at the first move that does not fit the board reached so far.
    if (!ValidMove(moves[i], wtm)) break;
    MakeMove(moves[i], 0, wtm);
    // The side changes before the text is written, since MoveTextWithCheck tests the king of the
    // side that must reply.
    wtm = 1 - wtm;
    report << MoveTextWithCheck(moves[i], wtm);
  }
}

const char* CoordinateText(Move move) {
  static char text[8];
  static const char promotion_letters[] = "  nbrq  ";
  int promotion = Promotion(move);
  char* out = text;
  *out++ = (char)('a' + File(From(move)));
  *out++ = (char)('1' + Rank(From(move)));
  *out++ = (char)('a' + File(To(move)));
  *out++ = (char)('1' + Rank(To(move)));
  if (promotion >= KNIGHT && promotion <= QUEEN) *out++ = promotion_letters[promotion];
  *out = 0;
  return text;
}
