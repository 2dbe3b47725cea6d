// Shared helpers for the tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/epd.h"
#include "board/tables.h"
#include "driver/entry.h"

// The tables are built and the layers connected once per test program, as at
// program start.
inline void InitEngineOnce() {
  static bool done = false;
  if (!done) {
    ConnectLayers();
    InitTables();
    done = true;
  }
}

// A transposition table of 2^17 entries, made once per test program, for the
// tests that search.
void InitTestHashTable();

// Runs f with standard output captured and returns what it printed.
template <class F>
std::string CaptureOutput(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Runs f with a list for the messages it returns and gives them as text,
// one line each, as a protocol would print them.
template <class F>
std::string CollectMessages(F f) {
  std::vector<std::string> messages;
  f(&messages);
  std::string text;
  for (const std::string& m : messages) text += m + "\n";
  return text;
}

// Sets a position up quietly.
inline void SetUp(const char* text) {
  InitEngineOnce();
  CaptureOutput([&] { ReadEpd(text); });
}

// Runs the engine executable with arguments and standard input; returns its output.
std::string RunQuelm(const std::string& args, const std::string& input, int* status);

// Runs a shell command line and returns its standard output; *status gets
// its exit status (-1 when it did not exit), if status is given.
std::string RunCommand(const std::string& command, int* status);

// The whole content of a file; empty when it cannot be read.
std::string FileText(const std::string& path);
