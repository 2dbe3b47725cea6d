// Command-line option vectors through the option parser: the settings it
// accepts must lie in their ranges.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "fuzz_util.h"
#include "search/time_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitEngineForFuzzing();
  if (size > 4096) return 0;
  // Arguments are separated by NUL or newline.
  std::vector<std::string> args{"quelm"};
  std::string current;
  for (size_t i = 0; i < size; i++) {
    char c = (char)data[i];
    if (c == '\0' || c == '\n') {
      // Two separators in a row push an empty argument: a, newline, newline, b becomes quelm, a,
      // an empty string and b.
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Text after the last separator still counts, but a separator at the very end adds no empty
  // argument.
  if (!current.empty()) args.push_back(current);
  if (args.size() > 64) return 0;
  // The pointers lead into the strings of args, so args must not change from here on.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  // The settings are globals that outlive a run; without the reset one input's options would carry
  // over into the next.
  ResetOptions();
  ParseResult result = ParseOptions((int)argv.size(), argv.data());
  DropOutput();
  // Other results leave the settings unchecked.
  if (result == PARSE_RUN) {
    std::string all;
    for (const std::string& a : args) all += "[" + a + "] ";
    if (hash_size < 17 || hash_size > 25) FuzzFailure("hash size out of range", all);
    if (max_ply < 1) FuzzFailure("depth below 1", all);
    if (max_time < 0) FuzzFailure("negative time", all);
    if (max_book_moves < 0) FuzzFailure("negative number of book moves", all);
    if (analyse_mode && xboard_mode) FuzzFailure("two modes at once", all);
    if (move_overhead_ms < MOVE_OVERHEAD_MIN || move_overhead_ms > MOVE_OVERHEAD_MAX)
      FuzzFailure("move overhead out of range", all);
  }
  return 0;
}
