// Progress of a long batch run on standard error, where it stays out of the
// run's own output: what was done, the share of the input file and the rate.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

class Progress {
 public:
  // task names the run ("PGN conversion"), unit what it counts ("games");
  // total_bytes is the input's size (0 when unknown).
  Progress(const char* task, const char* unit, int64_t total_bytes);
  // Prints a line when a second has passed since the start or the last line.
  void Update(int64_t done, int64_t done_bytes);
  // A last line with the totals, when the run was long enough to show any.
  void Finish(int64_t done, int64_t done_bytes);
  // The line as printed, without its line end.
  std::string Line(int64_t done, int64_t done_bytes) const;

  // Tests shorten the interval between lines (milliseconds).
  static void SetInterval(int milliseconds);

 private:
  void Print(int64_t done, int64_t done_bytes);

  const char* task_;
  const char* unit_;
  int64_t total_bytes_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
  bool terminal_;
};
