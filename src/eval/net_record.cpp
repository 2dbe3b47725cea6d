/*
 * Turns the current position into a Sample, and a Sample into bytes and back; a nibble carries no
 * square, so SampleOfPosition's ascending scan must match Unpack's lowest-bit-first walk.
 */
#include "eval/net_record.h"

#include <cstring>

#include "board/position.h"
#include "core/little_endian.h"

namespace netdata {

Sample SampleOfPosition() {
  Sample s;
  for (int sq = 0; sq < 64; sq++)
    if (int man = pos.sq[sq]) s.men[s.n_men++] = Man{sq, man > 0 ? 0 : 1, man > 0 ? man : -man};
  s.wtm = pos.wtm;
  return s;
}

void Pack(const Sample& s, uint8_t* out) {
  // The nibbles are ORed in below, so their bytes must start at zero.
  std::memset(out, 0, RECORD_BYTES);
  uint64_t occupied = 0;
  for (int i = 0; i < s.n_men; i++) {
    occupied |= 1ULL << s.men[i].square;
    int nibble = s.men[i].colour * 8 + s.men[i].kind;
    // Man 3, a black king, gives 1 * 8 + 6 = 14 in the upper half of byte 9.
    out[8 + i / 2] |= (uint8_t)(nibble << (4 * (i & 1)));
  }
  StoreLittleEndian(out, occupied, 8);
  StoreLittleEndian(out + 24, (uint16_t)(int16_t)s.score, 2);
  out[26] = (uint8_t)s.result;
  out[27] = (uint8_t)s.wtm;
  StoreLittleEndian(out + 28, (uint16_t)s.ply, 2);
}

bool Unpack(const uint8_t* in, Sample* s) {
  uint64_t occupied = LoadLittleEndian(in, 8);
  s->n_men = 0;
  int kings[2] = {0, 0};
  while (occupied) {
    // Tested before the store, so a 33rd bit cannot write past men[32].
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
  s->score = (int16_t)LoadLittleEndian(in + 24, 2);
  s->result = in[26];
  s->wtm = in[27];
  s->ply = (int)LoadLittleEndian(in + 28, 2);
  // A false here leaves *s already overwritten.
  return kings[0] == 1 && kings[1] == 1 && s->result <= 2 && s->wtm <= 1;
}

}  // namespace netdata
