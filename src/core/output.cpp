#include "core/output.h"

#include <cerrno>
#include <cstring>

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

// Collects output and writes it in large pieces; a flush request alone
// (std::endl, std::flush) writes nothing.
class BatchBuffer : public std::streambuf {
 public:
  BatchBuffer() { setp(data_, data_ + sizeof data_); }
  void Write() {
    size_t n = (size_t)(pptr() - pbase());
    if (n) std::fwrite(pbase(), 1, n, stdout);
    std::fflush(stdout);
    setp(data_, data_ + sizeof data_);
  }

 protected:
  int overflow(int c) override {
    Write();
    if (c != traits_type::eof()) {
      *pptr() = (char)c;
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return 0; }

 private:
  char data_[1 << 16];
};

BatchBuffer* batch_buffer = nullptr;
std::streambuf* unbatched_buffer = nullptr;  // std::cout's own buffer while batched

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

void BufferBatchOutput(bool on) {
  if (on && !batch_buffer) {
    std::cout.flush();
    std::fflush(stdout);
    batch_buffer = new BatchBuffer;
    unbatched_buffer = std::cout.rdbuf(batch_buffer);
  } else if (!on && batch_buffer) {
    batch_buffer->Write();
    std::cout.rdbuf(unbatched_buffer);
    delete batch_buffer;
    batch_buffer = nullptr;
  }
}

void FlushBatchOutput() {
  if (batch_buffer) batch_buffer->Write();
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::cout << line << std::endl;
}

std::string ErrorText(int err) {
  if (err == ENOENT) return "there is no such file or folder";
  if (err == EACCES) return "access refused";
  return std::strerror(err);
}
