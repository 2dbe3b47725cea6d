#include "core/output.h"

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace {

// Accepts every character and keeps none.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Never destroyed: std::cout is flushed at program exit, after the
// destructors of this file's statics have run, and may still point here.
NullBuffer* const null_buffer = new NullBuffer;
std::streambuf* saved_buffer = nullptr;  // std::cout's own buffer while silenced

}  // namespace

void SilenceDiagnostics(bool silent) {
  if (silent && !saved_buffer) {
    std::cout.flush();
    saved_buffer = std::cout.rdbuf(null_buffer);
  } else if (!silent && saved_buffer) {
    std::cout.rdbuf(saved_buffer);
    saved_buffer = nullptr;
  }
}

bool DiagnosticsSilenced() { return saved_buffer != nullptr; }

void ProtocolLine(const std::string& line) {
  // std::cout shares C's stdout, so lines keep their order with anything
  // written before the switch.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
