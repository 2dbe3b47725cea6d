// Training positions for the evaluation network: the fixed-size record the
// data generator writes and the trainer reads.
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
#include <cstring>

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

inline void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = (uint8_t)(v >> (8 * i));
}
inline uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint64_t)p[i] << (8 * i);
  return v;
}

// The men must be in ascending square order, at most 32 of them.
inline void Pack(const Sample& s, uint8_t* out) {
  std::memset(out, 0, RECORD_BYTES);
  uint64_t occupied = 0;
  for (int i = 0; i < s.n_men; i++) {
    occupied |= 1ULL << s.men[i].square;
    int nibble = s.men[i].colour * 8 + s.men[i].kind;
    out[8 + i / 2] |= (uint8_t)(nibble << (4 * (i & 1)));
  }
  PutLe(out, occupied, 8);
  PutLe(out + 24, (uint16_t)(int16_t)s.score, 2);
  out[26] = (uint8_t)s.result;
  out[27] = (uint8_t)s.wtm;
  PutLe(out + 28, (uint16_t)s.ply, 2);
}

// False for a record no generator writes: a man of no kind, more than 32
// men, not one king a side, a result or side out of range.
inline bool Unpack(const uint8_t* in, Sample* s) {
  uint64_t occupied = GetLe(in, 8);
  s->n_men = 0;
  int kings[2] = {0, 0};
  while (occupied) {
    if (s->n_men == 32) return false;
    int square = __builtin_ctzll(occupied);
    occupied &= occupied - 1;
    int i = s->n_men;
    int nibble = (in[8 + i / 2] >> (4 * (i & 1))) & 15;
    int colour = nibble >> 3, kind = nibble & 7;
    if (kind < 1 || kind > 6) return false;
    if (kind == 6) kings[colour]++;
    s->men[s->n_men++] = Man{square, colour, kind};
  }
  s->score = (int16_t)GetLe(in + 24, 2);
  s->result = in[26];
  s->wtm = in[27];
  s->ply = (int)GetLe(in + 28, 2);
  return kings[0] == 1 && kings[1] == 1 && s->result <= 2 && s->wtm <= 1;
}

}  // namespace netdata
