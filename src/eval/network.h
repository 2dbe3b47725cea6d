// The evaluation network: the 768 men-on-squares inputs seen from each side,
// one hidden layer of NET_HIDDEN units per side with a squared clipped
// activation, one output, its weights chosen by the number of men on the
// board (NET_BUCKETS sets: an ending is weighed otherwise than an opening).
// The hidden sums of each searched position are kept
// per ply and brought up to date from an earlier ply's by the men that
// differ, so a move costs a few row additions rather than a full sum.
//
// Network file, little-endian:
//   "QLMN", uint32 version (2), uint32 inputs (768), uint32 hidden units,
//   uint32 output sets, int32 output scale,
//   int16 input weights [768][hidden], int16 hidden biases [hidden],
//   int16 output weights [sets][2 * hidden] (side to move's half first),
//   int32 output biases [sets],
//   uint64 FNV-1a hash of every byte before it.
// An input is (men of the side it is seen from ? 0 : 384) + (kind - 1) * 64 +
// square, the squares mirrored top to bottom for Black's view. Weights are
// scaled by NET_QA (hidden layer) and NET_QB (output layer); the output is
// (sum / NET_QA + bias) * scale / (NET_QA * NET_QB) thousandths of a pawn,
// with the weights and bias of set (men - 1) / 4 (see NetBucket).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int NET_INPUTS = 768;
constexpr int NET_HIDDEN = 256;
constexpr int NET_QA = 255;
constexpr int NET_QB = 64;
constexpr int NET_BUCKETS = 8;
constexpr uint32_t NET_VERSION = 2;
// Output weights beyond this (in NET_QB units) could overflow the sums.
constexpr int NET_MAX_OUTPUT_WEIGHT = 127;

// The input of a man (colour WHITE or BLACK, kind PAWN..KING, square) seen
// from side view.
inline int NetInput(int view, int colour, int kind, int square) {
  return (colour == view ? 0 : 384) + (kind - 1) * 64 + (view ? square : square ^ 56);
}

// The output set of a position with this many men (2..32).
inline int NetBucket(int men) { return men <= 1 ? 0 : men >= 32 ? NET_BUCKETS - 1 : (men - 1) / 4; }

struct NetworkWeights {
  int32_t scale = 0;
  std::vector<int16_t> input;    // [NET_INPUTS][NET_HIDDEN]
  std::vector<int16_t> bias;     // [NET_HIDDEN]
  std::vector<int16_t> output;   // [NET_BUCKETS][2 * NET_HIDDEN]
  std::vector<int32_t> output_bias;  // [NET_BUCKETS]
};

// The file's bytes for the weights.
std::vector<uint8_t> EncodeNetwork(const NetworkWeights& w);
// Reads a network from bytes; false with the reason when they are not a
// whole, undamaged network of this program's shape.
bool DecodeNetwork(const uint8_t* data, size_t size, NetworkWeights* w, std::string* why);

// The network in use: the one built into the program until LoadNetworkFile
// replaces it. False, with the reason, when the file cannot be read or is not
// a network this program can use; the network in use is then kept.
bool LoadNetworkFile(const std::string& path, std::string* why);
// Back to the built-in network.
void UseBuiltInNetwork();
// "built-in" or the path of the file loaded.
const std::string& NetworkSource();

// The network's score of the current position for the side wtm. ply picks
// the slot of this thread's per-ply sums; any ply gives the right score, the
// searched one only makes it fast.
int EvaluateNetwork(int wtm, int ply);
