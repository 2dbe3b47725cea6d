// The probing code: a registry of the Gaviota table files found in a list of
// folders, and the six operations the engine's glue calls, carried out by
// the Gaviota probing library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The value of a position the tables cannot answer for.
constexpr int TB_UNREADABLE_VALUE = 32767;

// Registers the table files found in the folders of the list (separated by
// ',' or ';'), prints one line per folder, and returns the largest number of
// men (kings included) that a registered table covers; 0 when none. The
// library is shown only the registered files, so a damaged copy in one
// folder never hides a sound one in another.
int InitProbeCode(const char* directories, std::vector<std::string>* messages);

// Gives the library a cache of the given size; without one nothing is probed.
void SetProbeCache(size_t bytes);

// Material signature: White's pawns, knights, bishops, rooks and queens, then
// Black's. Returns 0 (no table), t (table t with White as its first side) or
// -t (table t with the colours exchanged).
int FindTable(const int counts[10]);

// Whether table t is registered for its first side (side 0) or second side
// (side 1) to move.
bool TablePresent(int table, int side);

// Packs the position into one 32-bit index of table t: the first-side and
// second-side boards (piece types by square), the en-passant square or 127,
// the inversion flag (1 when the first side is Black) and the castling rights
// of the position (the engine's CASTLE_* bits).
uint32_t TableIndex(int table, int side, const int* first_board, const int* second_board, int ep_square,
                    int inversion, int castling);

// The value of the indexed position for the side to move: 0 draw, 32767 - p
// for a win in p plies, p - 32767 for a loss in p plies, 32767 when nothing
// can be said. A table is withdrawn only when the library fails to read its
// file and the file no longer checks out, or fails again after a reopen.
int ProbeTable(int table, int side, uint32_t index);

// The position an index stands for, as the library takes it: the first side
// as White, square lists ended by 64 and piece lists by 0, the en-passant
// square or 64, the library's castling bits. False for an index that no
// position of the table gives.
struct TablePosition {
  unsigned w_sq[6], b_sq[6];
  unsigned char w_pc[6], b_pc[6];
  unsigned ep;
  unsigned castles;
};
bool DecodeIndex(int table, uint32_t index, TablePosition* position);

// The private folder of links to the checked table files that the library
// reads; empty while no tables are open.
const char* TableLinkFolder();

// The conversion, exposed for the tests: result is one of the TB_RESULT_*
// below and plies the distance to mate that the library gives.
enum { TB_RESULT_DRAW, TB_RESULT_WIN, TB_RESULT_LOSS, TB_RESULT_NONE };
int ValueOfResult(int result, unsigned plies);
