// The xboard command interpreter.
#pragma once
#include "board/position.h"
#include "search/limits.h"
#include "search/time_control.h"

// Interpreter state.
extern int game_wtm;          // side to move in the game (1 = White)
extern int engine_side;       // colour the engine plays (1 = White, 0 = Black)
extern int white_clock;       // remaining time of each side, hundredths of a second
extern int black_clock;
extern int level_moves;       // moves per time control of the last "level"; 0 = whole game
extern int level_base;        // base time of the last "level", seconds
extern double level_increment;  // increment of the last "level", seconds (may be fractional)
extern int post_mode;
extern int ponder_enabled;
// "sd": the deepest iteration, 0 = none ("new" ends it). "st": a fixed time
// a move in hundredths, 0 = none. Neither clears the other or the clock.
extern int sd_depth;
extern int st_hundredths;
extern bool level_given;      // a "level" was received: the clocks are real

// Runs one line of the protocol (without its line end).
void ExecuteCommand(const char* line);

// An analysis stopped only to make room in a full input queue goes on once
// the queued lines have been executed; the main loop calls this then.
void ResumeAnalysis();

// The engine's move: budget, search, record it and send it. False when no
// move was sent (game over, unplayable position, analysis).
bool ReplyMove();
void ShowHint();
// The budget of the engine's coming move, from its clock and the game length.
TimeBudget SetupTime();
// What the engine's coming move is searched with: "sd", "st", the clock.
SearchLimits MoveLimits();
// castling: CastlingSide(m) read before the move was made (O-O in Fischer random).
void SendMove(Move m, int castling = 0);
void AnswerDraw();
// The text after "level": moves per control (0 = the whole game), base
// minutes (or minutes:seconds), increment seconds. False, and nothing
// changed, without the moves and the base.
bool ParseLevel(const char* text);
