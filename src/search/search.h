// The main alpha-beta search, the quiescence search and their shared per-ply state.
#pragma once
#include "core/per_thread.h"
#include <cstdint>

#include "board/position.h"

// Depth units: one ply is 100.
constexpr int ONE_PLY = 100;
constexpr int CHECK_EXTENSION = 75;
constexpr int SINGLE_REPLY_EXTENSION = 25;
constexpr int MATE_THREAT_EXTENSION = 100;
constexpr int IID_REDUCTION = 200;

// Searches end here at the latest: a node this far from the root returns its
// static evaluation, so the per-ply state (and the slot kept for the legal-move
// filter) is never overrun, even on endless forced lines.
constexpr int MAX_SEARCH_PLY = 96;

constexpr int MOVE_STACK_SIZE = 65536;
constexpr int PV_ROWS = 128;

extern PER_THREAD Move pv[PV_ROWS][PV_ROWS];
extern PER_THREAD int pv_length[PV_ROWS];
// The move being searched at each ply; current_line[ply - 1] led to the node at ply.
extern PER_THREAD Move current_line[PV_ROWS];
extern PER_THREAD Move move_stack[MOVE_STACK_SIZE];
extern PER_THREAD int move_scores[MOVE_STACK_SIZE];
// First free entry of the move stack for the node at each ply.
extern PER_THREAD int first_free[PV_ROWS];

// The deepest ply any node of the running search reached, quiescence
// included; Think resets it.
extern PER_THREAD int sel_depth;

// The depth of the running iteration in plies (each thread its own); the
// extensions keep their lines within twice it.
extern PER_THREAD int root_depth;

// Remaining time of the running search in hundredths of a second; below 1 stops it.
extern PER_THREAD int time_budget;
extern PER_THREAD int64_t last_clock;

// Starts the running search's clock with its budget (hundredths of a second)
// and its node limit (all threads; 0 = none).
void StartSearchClock(int hundredths, int64_t nodes);

// Every 2048 nodes: charge the elapsed time and poll the input. True when the
// search must stop.
bool TimeUp();
// The input poll that TimeUp calls; the program's main loop installs it. The
// poll may lower time_budget below 1 to stop the search.
void SetPollHook(void (*hook)());

// Waits, reading input through the poll as a search does, until the search
// clock (ReadClock, hundredths) reaches `clock` or a stop comes: a weaker
// level that has its move spends the rest of its thinking time here.
void IdleUntil(int64_t clock);

int Search(int alpha, int beta, int depth, int ply, int wtm, int null_ok);
int Quiesce(int alpha, int beta, int ply, int depth, int wtm);

// Row ply of the principal variation = move followed by row ply + 1.
void UpdatePv(int ply, Move move);
