// A small mixing generator for choices that should vary between games (book
// moves, a weaker level's move): any start gives a well spread sequence, and
// a fixed start repeats it, which tests rely on.
#pragma once
#include <cstdint>

class MixRandom {
 public:
  void Start(uint64_t start) {
    state_ = start;
    started_ = true;
  }
  // Starts from the clock and the process the first time, unless Start came first.
  uint64_t Next();

 private:
  uint64_t state_ = 0;
  bool started_ = false;
};
