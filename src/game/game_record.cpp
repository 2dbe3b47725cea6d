/*
 * Keeps the game actually played: each move is stored with what is needed to take it back, under
 * the same index in several parallel arrays. PlayMatching and TakeBack mirror each other, and
 * game.wtm and pos.wtm change together.
 */
#include "game/game_record.h"

#include <cstring>
#include <iostream>

#include "game/repetition.h"
#include "movegen/make.h"
#include "movegen/movegen.h"

GameRecord game;

static void (*played_move_hook)() = nullptr;

void SetPlayedMoveHook(void (*hook)()) { played_move_hook = hook; }

// Resets the record and the side to move only; the pieces on the board are left as they are.
void ResetGame(int wtm) {
  ClearRepetitions();
  game.n_played = 0;
  game.wtm = wtm;
  pos.wtm = wtm;
}

// A full record forgets its oldest move so that play can go on; that move can
// no longer be taken back.
static void MakeRoom() {
  if (game.n_played < MAX_GAME_MOVES) return;
  std::memmove(game.moves, game.moves + 1, (MAX_GAME_MOVES - 1) * sizeof(Move));
  std::memmove(game.ep_flag, game.ep_flag + 1, (MAX_GAME_MOVES - 1) * sizeof(int));
  // The saved states move along with the moves, because TakeBack looks both up by one index.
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
    MakeRoom();
    // State and position are saved before MakeMove changes them, and the hook also sees the board
    // before the move.
    SaveGameState(game.n_played);
    game.moves[game.n_played] = *m;
    PushPosition();
    if (played_move_hook) played_move_hook();
    MakeMove(*m, 0, game.wtm);
    game.ep_flag[game.n_played] = ep_capture[0];
    game.wtm = 1 - game.wtm;
    pos.wtm = game.wtm;  // MakeMove leaves it; EPD text and diagrams read it
    pos.age = (uint8_t)((pos.age + 1) & 7);
    game.n_played++;
    return true;
  }
  return false;
}

void PlayMove(int from, int to, int promotion) {
  bool played = PlayMatching([&](Move m) { return From(m) == from && To(m) == to && Promotion(m) == promotion; });
  if (!played)
    std::cout << "Make move : cannot find move " << from << " " << to << " " << promotion << std::endl;
}

// A move that is not generated is ignored without a message.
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
  // UnmakeMove needs the side that made the move, so the turn goes back first.
  game.wtm = 1 - game.wtm;
  pos.wtm = game.wtm;
  ep_capture[0] = game.ep_flag[n];
  UnmakeMove(game.moves[n], 0, game.wtm);
  // The mask wraps the age within 0 to 7, so stepping back from 0 gives 7.
  pos.age = (uint8_t)((pos.age - 1) & 7);
  game.n_played = n;
  PopPosition();
}

int GameLength() { return game.n_played; }

const Move* GameMoves(int* n) {
  *n = game.n_played;
  // Points into the live record, so later moves and take-backs show through it.
  return game.moves;
}
