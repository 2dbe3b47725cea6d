// Shared set-up for the fuzz targets: the engine initialised once, quietly,
// and a way to fail loudly when an invariant breaks.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "board/tables.h"
#include "driver/entry.h"
#include "search/hash.h"

// Standard output goes to a string buffer that is dropped, so that millions of
// runs do not flood the terminal; the fuzzer's own reports go to stderr.
inline void InitEngineForFuzzing() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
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

// The input as text, cut at the first NUL as a C reader would see it.
inline std::string InputText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
