// Shared set-up for the fuzz targets: the engine initialised once, quietly,
// and a way to fail loudly when an invariant breaks.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <unistd.h>
#include <iostream>
#include <sstream>
#include <string>

#include "board/tables.h"
#include "driver/entry.h"
#include "search/hash.h"

// Standard output goes to a string buffer that is dropped, and C's stdout
// (where protocol lines are written) to /dev/null, so that millions of runs do
// not flood the log; the fuzzer's own reports go to stderr.
inline void InitEngineForFuzzing() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  if (!std::freopen("/dev/null", "w", stdout)) std::perror("stdout to /dev/null");
  ConnectLayers();
  InitTables();
  InitHT(17);
}

// Keeps the dropped output from growing without bound.
inline void DropOutput() {
  if (auto* buf = dynamic_cast<std::stringbuf*>(std::cout.rdbuf())) buf->str("");
}

[[noreturn]] inline void FuzzFailure(const char* what, const std::string& detail) {
  std::fprintf(stderr, "INVARIANT BROKEN: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// A private scratch directory for the files a target writes, made once per process.
inline const std::string& ScratchDir() {
  static std::string dir;
  if (dir.empty()) {
    char name[] = "/tmp/quelm_fuzz_XXXXXX";
    if (!mkdtemp(name)) FuzzFailure("cannot make a scratch directory", name);
    dir = name;
  }
  return dir;
}

inline void WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) FuzzFailure("cannot write", name);
  if (size && std::fwrite(data, 1, size, f) != size) FuzzFailure("short write", name);
  std::fclose(f);
}

inline std::string ReadBytes(const std::string& name) {
  std::string bytes;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
  std::fclose(f);
  return bytes;
}

// The input as text, cut at the first NUL as a C reader would see it.
inline std::string InputText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
