#include "eval/network.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "board/position.h"
#include "core/little_endian.h"
#include "core/per_thread.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUELM_X86 1
#endif

// The default network, built into the program from the source tree.
#ifndef QUELM_DEFAULT_NET
#error "QUELM_DEFAULT_NET must name the built-in network file"
#endif
asm(".section .rodata\n"
    ".balign 64\n"
    ".globl quelm_default_net\n"
    ".hidden quelm_default_net\n"
    ".globl quelm_default_net_size\n"
    ".hidden quelm_default_net_size\n"
    "quelm_default_net:\n"
    ".incbin \"" QUELM_DEFAULT_NET "\"\n"
    "quelm_default_net_end:\n"
    ".balign 8\n"
    "quelm_default_net_size:\n"
    ".quad quelm_default_net_end - quelm_default_net\n"
    ".previous\n");
extern "C" const uint8_t quelm_default_net[];
extern "C" const uint64_t quelm_default_net_size;

namespace {

constexpr char MAGIC[4] = {'Q', 'L', 'M', 'N'};
constexpr size_t HEADER_BYTES = 24;
constexpr size_t BODY_BYTES =
    2 * (size_t)NET_INPUTS * NET_HIDDEN + 2 * NET_HIDDEN + NET_BUCKETS * (4 * NET_HIDDEN + 4);
constexpr size_t FILE_BYTES = HEADER_BYTES + BODY_BYTES + 8;
// A hidden sum is its bias and at most 32 men's weights: within this bound
// for each, no sum leaves int16.
constexpr int MAX_INPUT_WEIGHT = 32767 / 33;

uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  uint8_t b[8];
  StoreLittleEndian(b, v, bytes);
  out.insert(out.end(), b, b + bytes);
}
uint64_t Get(const uint8_t* p, int bytes) { return LoadLittleEndian(p, bytes); }

struct alignas(64) Net {
  int16_t input[NET_INPUTS * NET_HIDDEN];
  int16_t bias[NET_HIDDEN];
  int16_t output[NET_BUCKETS][2 * NET_HIDDEN];
  int32_t output_bias[NET_BUCKETS];
  int32_t scale;
};

Net net;
// Bumped whenever the network changes, so that every thread's kept sums,
// which it alone can reach, are seen to be stale.
uint32_t net_generation = 0;
std::string net_source;

void Install(const NetworkWeights& w, const std::string& source) {
  std::memcpy(net.input, w.input.data(), sizeof net.input);
  std::memcpy(net.bias, w.bias.data(), sizeof net.bias);
  std::memcpy(net.output, w.output.data(), sizeof net.output);
  std::memcpy(net.output_bias, w.output_bias.data(), sizeof net.output_bias);
  net.scale = w.scale;
  net_generation++;
  net_source = source;
}

// ---- The kept sums -----------------------------------------------------------

constexpr int SLOTS = 136;
// A position more men away than this from the nearest kept sums is summed afresh.
constexpr int MAX_CHANGES = 12;

struct alignas(64) Accumulator {
  int16_t sum[2][NET_HIDDEN];  // [view: BLACK, WHITE]
  Bitboard men[12];            // what the sums were taken of: White's pawns .. king, then Black's
  uint32_t generation;         // of the network; 0 = never filled
  int scored;                  // bit wtm set: score[wtm] holds the output for that side to move
  int score[2];
};

PER_THREAD Accumulator kept[SLOTS];

void MenOf(Bitboard men[12]) {
  men[0] = pos.w_pawns, men[1] = pos.w_knights, men[2] = pos.w_bishops;
  men[3] = pos.w_rooks, men[4] = pos.w_queens, men[5] = pos.w_king;
  men[6] = pos.b_pawns, men[7] = pos.b_knights, men[8] = pos.b_bishops;
  men[9] = pos.b_rooks, men[10] = pos.b_queens, men[11] = pos.b_king;
}

inline const int16_t* Row(int view, int index, int square) {
  int colour = index < 6 ? WHITE : BLACK, kind = index % 6 + 1;
  return net.input + (size_t)NetInput(view, colour, kind, square) * NET_HIDDEN;
}

// out = in + the rows of add - the rows of sub (out may be in).
__attribute__((always_inline)) inline void ApplyRowsBody(int16_t* out, const int16_t* in, const int16_t* const* add,
                                                          int n_add, const int16_t* const* sub, int n_sub) {
  if (out != in) std::memcpy(out, in, NET_HIDDEN * sizeof(int16_t));
  for (int k = 0; k < n_add; k++) {
    const int16_t* r = add[k];
    for (int j = 0; j < NET_HIDDEN; j++) out[j] = (int16_t)(out[j] + r[j]);
  }
  for (int k = 0; k < n_sub; k++) {
    const int16_t* r = sub[k];
    for (int j = 0; j < NET_HIDDEN; j++) out[j] = (int16_t)(out[j] - r[j]);
  }
}

using ApplyFunction = void (*)(int16_t*, const int16_t*, const int16_t* const*, int, const int16_t* const*, int);
void ApplyRowsPlain(int16_t* out, const int16_t* in, const int16_t* const* add, int n_add, const int16_t* const* sub,
                    int n_sub) {
  ApplyRowsBody(out, in, add, n_add, sub, n_sub);
}
#ifdef QUELM_X86
// Eight registers of sums at a time take every row, so that each sum is
// loaded and stored once rather than once a row.
__attribute__((target("avx2"))) void ApplyRowsAvx2(int16_t* out, const int16_t* in, const int16_t* const* add,
                                                   int n_add, const int16_t* const* sub, int n_sub) {
  constexpr int REGS = 8, LANES = 16;
  static_assert(NET_HIDDEN % (REGS * LANES) == 0, "the hidden layer splits into whole blocks");
  for (int j0 = 0; j0 < NET_HIDDEN; j0 += REGS * LANES) {
    __m256i v[REGS];
    for (int r = 0; r < REGS; r++) v[r] = _mm256_loadu_si256((const __m256i*)(in + j0 + r * LANES));
    for (int k = 0; k < n_add; k++)
      for (int r = 0; r < REGS; r++)
        v[r] = _mm256_add_epi16(v[r], _mm256_loadu_si256((const __m256i*)(add[k] + j0 + r * LANES)));
    for (int k = 0; k < n_sub; k++)
      for (int r = 0; r < REGS; r++)
        v[r] = _mm256_sub_epi16(v[r], _mm256_loadu_si256((const __m256i*)(sub[k] + j0 + r * LANES)));
    for (int r = 0; r < REGS; r++) _mm256_storeu_si256((__m256i*)(out + j0 + r * LANES), v[r]);
  }
}
#endif

// QUELM_NO_AVX2 in the environment keeps to the instructions every x86-64
// has, to check that both paths score alike. Asked while the program's
// constructors run, hence the explicit processor query.
bool UseAvx2() {
#ifdef QUELM_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && !std::getenv("QUELM_NO_AVX2");
#else
  return false;
#endif
}

ApplyFunction PickApply() {
#ifdef QUELM_X86
  if (UseAvx2()) return ApplyRowsAvx2;
#endif
  return ApplyRowsPlain;
}
const ApplyFunction ApplyRows = PickApply();

void Refresh(Accumulator& a, const Bitboard men[12]) {
  for (int view = 0; view < 2; view++) {
    const int16_t* rows[32];
    int n = 0;
    for (int i = 0; i < 12; i++)
      for (Bitboard b = men[i]; b && n < 32; b &= b - 1) rows[n++] = Row(view, i, LSB(b));
    ApplyRows(a.sum[view], net.bias, rows, n, nullptr, 0);
  }
  std::memcpy(a.men, men, sizeof a.men);
  a.generation = net_generation;
  a.scored = 0;
}

// a's sums from base's (a and base may be the same) by the men that differ;
// false when too many do.
bool Update(Accumulator& a, const Accumulator& base, const Bitboard men[12]) {
  int changes = 0;
  unsigned kinds = 0;  // a bit for each of the twelve that differ
  for (int i = 0; i < 12; i++) {
    Bitboard d = men[i] ^ base.men[i];
    changes += PopCount(d);
    kinds |= (unsigned)(d != 0) << i;
  }
  if (changes > MAX_CHANGES) return false;
  // The men that came and went, found once for both views.
  int came[MAX_CHANGES][2], went[MAX_CHANGES][2];
  int n_add = 0, n_sub = 0;
  for (; kinds; kinds &= kinds - 1) {
    const int i = __builtin_ctz(kinds);
    for (Bitboard b = men[i] & ~base.men[i]; b; b &= b - 1) came[n_add][0] = i, came[n_add++][1] = LSB(b);
    for (Bitboard b = base.men[i] & ~men[i]; b; b &= b - 1) went[n_sub][0] = i, went[n_sub++][1] = LSB(b);
  }
  for (int view = 0; view < 2; view++) {
    const int16_t* add[MAX_CHANGES];
    const int16_t* sub[MAX_CHANGES];
    for (int k = 0; k < n_add; k++) add[k] = Row(view, came[k][0], came[k][1]);
    for (int k = 0; k < n_sub; k++) sub[k] = Row(view, went[k][0], went[k][1]);
    ApplyRows(a.sum[view], base.sum[view], add, n_add, sub, n_sub);
  }
  std::memcpy(a.men, men, sizeof a.men);
  a.generation = net_generation;
  a.scored = 0;
  return true;
}

// ---- The output ----------------------------------------------------------------

// Sum over the hidden units of clamp(sum, 0, QA)^2 * weight. (clamped * weight)
// fits int16 for the weights the reader accepts, so the products are paired
// into int32 lanes without overflow.
[[maybe_unused]] int32_t DotPortable(const int16_t* sum, const int16_t* w) {
  int32_t total = 0;
  for (int j = 0; j < NET_HIDDEN; j++) {
    int c = sum[j] < 0 ? 0 : sum[j] > NET_QA ? NET_QA : sum[j];
    total += c * c * w[j];
  }
  return total;
}

#ifdef QUELM_X86
int32_t DotSse2(const int16_t* sum, const int16_t* w) {
  const __m128i zero = _mm_setzero_si128(), qa = _mm_set1_epi16(NET_QA);
  __m128i total = zero;
  for (int j = 0; j < NET_HIDDEN; j += 8) {
    __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_load_si128((const __m128i*)(sum + j)), zero), qa);
    __m128i cw = _mm_mullo_epi16(c, _mm_load_si128((const __m128i*)(w + j)));
    total = _mm_add_epi32(total, _mm_madd_epi16(cw, c));
  }
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4e));
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xb1));
  return _mm_cvtsi128_si32(total);
}

__attribute__((target("avx2"))) int32_t DotAvx2(const int16_t* sum, const int16_t* w) {
  const __m256i zero = _mm256_setzero_si256(), qa = _mm256_set1_epi16(NET_QA);
  __m256i total = zero;
  for (int j = 0; j < NET_HIDDEN; j += 16) {
    __m256i c = _mm256_min_epi16(_mm256_max_epi16(_mm256_load_si256((const __m256i*)(sum + j)), zero), qa);
    __m256i cw = _mm256_mullo_epi16(c, _mm256_load_si256((const __m256i*)(w + j)));
    total = _mm256_add_epi32(total, _mm256_madd_epi16(cw, c));
  }
  __m128i t = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4e));
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xb1));
  return _mm_cvtsi128_si32(t);
}

using DotFunction = int32_t (*)(const int16_t*, const int16_t*);
DotFunction PickDot() { return UseAvx2() ? DotAvx2 : DotSse2; }
const DotFunction Dot = PickDot();
#else
int32_t (*const Dot)(const int16_t*, const int16_t*) = DotPortable;
#endif

struct BuiltIn {
  BuiltIn() { UseBuiltInNetwork(); }
} built_in;

}  // namespace

std::vector<uint8_t> EncodeNetwork(const NetworkWeights& w) {
  std::vector<uint8_t> out(MAGIC, MAGIC + 4);
  Put(out, NET_VERSION, 4);
  Put(out, NET_INPUTS, 4);
  Put(out, NET_HIDDEN, 4);
  Put(out, NET_BUCKETS, 4);
  Put(out, (uint32_t)w.scale, 4);
  for (int16_t v : w.input) Put(out, (uint16_t)v, 2);
  for (int16_t v : w.bias) Put(out, (uint16_t)v, 2);
  for (int16_t v : w.output) Put(out, (uint16_t)v, 2);
  for (int32_t v : w.output_bias) Put(out, (uint32_t)v, 4);
  Put(out, Fnv1a(out.data(), out.size()), 8);
  return out;
}

bool DecodeNetwork(const uint8_t* data, size_t size, NetworkWeights* w, std::string* why) {
  if (size < HEADER_BYTES || std::memcmp(data, MAGIC, 4) != 0) {
    *why = "not a Quelm network file";
    return false;
  }
  uint32_t version = (uint32_t)Get(data + 4, 4), inputs = (uint32_t)Get(data + 8, 4),
           hidden = (uint32_t)Get(data + 12, 4), buckets = (uint32_t)Get(data + 16, 4);
  if (version != NET_VERSION) {
    *why = "network format version " + std::to_string(version) + ", this program reads version " +
           std::to_string(NET_VERSION);
    return false;
  }
  if (inputs != NET_INPUTS || hidden != NET_HIDDEN || buckets != NET_BUCKETS) {
    *why = "a network of " + std::to_string(inputs) + " inputs, " + std::to_string(hidden) + " hidden units and " +
           std::to_string(buckets) + " output sets; this program uses " + std::to_string(NET_INPUTS) + ", " +
           std::to_string(NET_HIDDEN) + " and " + std::to_string(NET_BUCKETS);
    return false;
  }
  if (size != FILE_BYTES) {
    *why = std::to_string(size) + " bytes where a network takes " + std::to_string(FILE_BYTES) +
           (size < FILE_BYTES ? " (cut short)" : "");
    return false;
  }
  if (Get(data + FILE_BYTES - 8, 8) != Fnv1a(data, FILE_BYTES - 8)) {
    *why = "damaged (its check sum does not match)";
    return false;
  }
  NetworkWeights n;
  n.scale = (int32_t)Get(data + 20, 4);
  const uint8_t* p = data + HEADER_BYTES;
  auto read16 = [&](std::vector<int16_t>& v, size_t count) {
    v.resize(count);
    for (size_t i = 0; i < count; i++, p += 2) v[i] = (int16_t)Get(p, 2);
  };
  read16(n.input, (size_t)NET_INPUTS * NET_HIDDEN);
  read16(n.bias, NET_HIDDEN);
  read16(n.output, (size_t)NET_BUCKETS * 2 * NET_HIDDEN);
  n.output_bias.resize(NET_BUCKETS);
  for (int b = 0; b < NET_BUCKETS; b++, p += 4) n.output_bias[b] = (int32_t)Get(p, 4);
  if (n.scale <= 0 || n.scale > 1000000) {
    *why = "output scale " + std::to_string(n.scale) + " out of range";
    return false;
  }
  auto beyond = [](const std::vector<int16_t>& v, int limit) {
    for (int16_t x : v)
      if (x > limit || x < -limit) return true;
    return false;
  };
  if (beyond(n.input, MAX_INPUT_WEIGHT) || beyond(n.bias, MAX_INPUT_WEIGHT) ||
      beyond(n.output, NET_MAX_OUTPUT_WEIGHT)) {
    *why = "weights out of the range this program sums without overflow";
    return false;
  }
  *w = std::move(n);
  return true;
}

bool LoadNetworkFile(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  char buffer[65536];
  // Read no more than one byte past a network's size: a larger file is refused anyway.
  while (bytes.size() <= FILE_BYTES && in.read(buffer, sizeof buffer).gcount() > 0)
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  if (in.bad()) {
    *why = "cannot read " + path;
    return false;
  }
  NetworkWeights w;
  std::string problem;
  if (!DecodeNetwork(bytes.data(), bytes.size(), &w, &problem)) {
    *why = path + ": " + problem;
    return false;
  }
  Install(w, path);
  return true;
}

void UseBuiltInNetwork() {
  NetworkWeights w;
  std::string why;
  if (!DecodeNetwork(quelm_default_net, (size_t)quelm_default_net_size, &w, &why)) {
    std::fprintf(stderr, "the built-in network cannot be used: %s\n", why.c_str());
    std::abort();
  }
  Install(w, "built-in");
}

const std::string& NetworkSource() { return net_source; }

// Inline, without a library call: asked at every evaluation.
static inline bool SameMen(const Bitboard* a, const Bitboard* b) {
  Bitboard differ = 0;
  for (int i = 0; i < 12; i++) differ |= a[i] ^ b[i];
  return differ == 0;
}

int EvaluateNetwork(int wtm, int ply) {
  Bitboard men[12];
  MenOf(men);
  int slot = ply < 0 ? 0 : ply >= SLOTS ? SLOTS - 1 : ply;
  Accumulator& a = kept[slot];
  const uint32_t generation = net_generation;
  // The ply before usually holds the parent; the same ply, a sibling.
  Accumulator* base = slot > 0 && kept[slot - 1].generation == generation ? &kept[slot - 1]
                      : a.generation == generation                        ? &a
                                                                          : nullptr;
  if (a.generation == generation && SameMen(a.men, men)) {
    // Already summed: the same position evaluated again at this ply.
    if (a.scored & (1 << wtm)) return a.score[wtm];
  } else if (!base || !Update(a, *base, men)) {
    Refresh(a, men);
  }
  int bucket = NetBucket(PopCount(pos.occupied));
  const int16_t* w = net.output[bucket];
  int64_t total = (int64_t)Dot(a.sum[wtm], w) + Dot(a.sum[1 - wtm], w + NET_HIDDEN);
  total = total / NET_QA + net.output_bias[bucket];
  a.score[wtm] = (int)(total * net.scale / (NET_QA * NET_QB));
  a.scored |= 1 << wtm;
  return a.score[wtm];
}
