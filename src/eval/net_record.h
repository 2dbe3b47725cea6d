// Training positions for the evaluation network: the fixed-size record the
// data generator (bench/datagen) writes and the trainer (bench/train_net) reads.
//
// A record is 32 bytes, little-endian:
//   bytes  0..7   occupied squares, bit i = square i (a1 = 0, h8 = 63)
//   bytes  8..23  the men on those squares in ascending square order, one
//                 nibble each, the lower nibble first: colour * 8 + kind,
//                 kind 1 pawn .. 6 king, colour 0 White, 1 Black
//   bytes 24..25  the search's score, side to move's view, thousandths of a
//                 pawn (int16)
//   byte  26      the game's result from White's side: 0 lost, 1 drawn, 2 won
//   byte  27      side to move: 1 White, 0 Black
//   bytes 28..29  the game's ply count at the position (uint16)
//   bytes 30..31  zero
#pragma once
#include <cstdint>

namespace netdata {

constexpr int RECORD_BYTES = 32;

struct Man {
  int square;
  int colour;  // 0 White, 1 Black
  int kind;    // 1 pawn .. 6 king
};

struct Sample {
  int n_men = 0;
  Man men[32];
  int score = 0;   // side to move's view
  int result = 1;  // White's: 0, 1, 2
  int wtm = 1;
  int ply = 0;
};

// The men of the current position, its side to move, no score or result.
Sample SampleOfPosition();

// Writes a record; the men must be in ascending square order, at most 32.
void Pack(const Sample& s, uint8_t* out);
// Reads a record; false for one no generator writes: a man of no kind, more
// than 32 men, not one king a side, a result or side out of range.
bool Unpack(const uint8_t* in, Sample* s);

}  // namespace netdata
