// How much of the clock one move may use; shared by every protocol.
#pragma once

struct ClockState {
  int own_clock;      // the mover's remaining time, hundredths of a second
  double increment;   // seconds added after each move (may be fractional)
  int moves_to_go;    // moves to the next time control; 0 = none known
  int game_length;    // moves already in the game record
};

// The search budget for the coming move in hundredths of a second.
int MoveBudget(const ClockState& clock);
