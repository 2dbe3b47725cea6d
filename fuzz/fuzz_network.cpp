// Network file bytes through the reader. With the first byte 1, the bytes
// are made into weights of a well-formed file (so that the fuzzer reaches past
// the check sum into the range checks and the scoring); whatever loads must
// score positions, kept sums agreeing with fresh ones.
#include <cstdint>
#include <string>
#include <vector>

#include "board/epd.h"
#include "board/position.h"
#include "eval/network.h"
#include "fuzz_util.h"
#include "movegen/make.h"

namespace {

std::vector<uint8_t> WellFormed(const uint8_t* data, size_t size) {
  NetworkWeights w;
  size_t at = 1;
  auto next = [&]() -> int16_t {
    if (size < 3) return 0;
    if (at + 2 > size) at = 1;
    int16_t v = (int16_t)(data[at] | data[at + 1] << 8);
    at += 2;
    return v;
  };
  w.scale = 1 + (uint16_t)next();
  w.input.resize((size_t)NET_INPUTS * NET_HIDDEN);
  // Mostly small weights, so that most inputs load; the rest test the bounds.
  for (int16_t& v : w.input) v = (int16_t)(next() % 1100);
  w.bias.resize(NET_HIDDEN);
  for (int16_t& v : w.bias) v = (int16_t)(next() % 1100);
  w.output.resize(NET_BUCKETS * 2 * NET_HIDDEN);
  for (int16_t& v : w.output) v = (int16_t)(next() % 140);
  for (int b = 0; b < NET_BUCKETS; b++) w.output_bias.push_back(next() * 1000);
  return EncodeNetwork(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 1 << 20) return 0;
  std::vector<uint8_t> bytes = size && data[0] == 1 ? WellFormed(data, size) : std::vector<uint8_t>(data, data + size);
  NetworkWeights w;
  std::string why;
  bool decoded = DecodeNetwork(bytes.data(), bytes.size(), &w, &why);
  const std::string file = ScratchDir() + "/fuzz.net";
  WriteBytes(file, bytes.data(), bytes.size());
  bool loaded = LoadNetworkFile(file, &why);
  if (loaded != decoded) FuzzFailure("the file reader and the byte reader disagree", why);
  if (!loaded) {
    if (why.empty()) FuzzFailure("a refused network without a reason", "");
    return 0;
  }
  ReadEpd("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  int before = EvaluateNetwork(WHITE, 1);
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, WHITE);
  for (Move* m = list; m < end; m++) {
    SaveState(1);
    MakeMove(*m, 1, WHITE);
    EvaluateNetwork(BLACK, 2);
    UnmakeMove(*m, 1, WHITE);
  }
  if (EvaluateNetwork(WHITE, 1) != before) FuzzFailure("kept sums drifted over a move and its take-back", "");
  UseBuiltInNetwork();
  DropOutput();
  return 0;
}
