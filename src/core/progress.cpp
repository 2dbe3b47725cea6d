/*
 * Prints a rate-limited status line to standard error. Update can be called for each item: it
 * returns early until the interval has passed since the last line, then Print shows the text that
 * Line builds. Finish prints only if an earlier line was shown, so a short run stays silent.
 */
#include "core/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
int interval_ms = 1000;
}

void Progress::SetInterval(int milliseconds) { interval_ms = milliseconds; }

Progress::Progress(const char* task, const char* unit, int64_t total_bytes)
    : task_(task),
      unit_(unit),
      total_bytes_(total_bytes),
      start_(std::chrono::steady_clock::now()),
      last_(start_),
      terminal_(isatty(STDERR_FILENO) != 0) {}

std::string Progress::Line(int64_t done, int64_t done_bytes) const {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char line[160];
  int n = std::snprintf(line, sizeof line, "%s : %lld %s", task_, (long long)done, unit_);
  // snprintf returns the length it needed, not what it wrote, so n may exceed the buffer; the
  // check keeps the remaining size from wrapping. Bytes are capped at the total: 1200 of 1000
  // gives 100%.
  if (total_bytes_ > 0 && n < (int)sizeof line)
    n += std::snprintf(line + n, sizeof line - n, ", %d%% of the file",
                       (int)(100 * (done_bytes < total_bytes_ ? done_bytes : total_bytes_) / total_bytes_));
  if (n < (int)sizeof line)
    std::snprintf(line + n, sizeof line - n, ", %.0f %s/s", seconds > 0 ? done / seconds : 0.0, unit_);
  return line;
}

void Progress::Print(int64_t done, int64_t done_bytes) {
  // On a terminal the line is rewritten in place; elsewhere each is a line.
  std::string line = Line(done, done_bytes);
  // The escape sequence erases what a longer previous line left behind.
  if (terminal_)
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
  else
    std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Update(int64_t done, int64_t done_bytes) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(interval_ms)) return;
  last_ = now;
  Print(done, done_bytes);
}

void Progress::Finish(int64_t done, int64_t done_bytes) {
  if (!shown_) return;
  Print(done, done_bytes);
  if (terminal_) std::fputc('\n', stderr);
  std::fflush(stderr);
}
