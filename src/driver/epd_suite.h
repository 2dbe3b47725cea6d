// EPD test-suite analysis (-analyse).
#pragma once
#include <string>

// Searches every position of the EPD file for max_time hundredths of a second
// and at most max_ply iterations, and compares the engine's move with the
// expected ones; report_name may be empty. Returns the exit status: 0, or 1
// when the suite cannot be read or the report or "notfound.epd" cannot be
// written.
int AnalyseEpd(const char* epd_name, const char* report_name, int max_time, int max_ply, const char* tag);

// The operands of the first operation `opcode` ("bm", "am") of an EPD line:
// the text after the opcode up to the next ";" or the end of the line. The
// opcode counts only as a word of its own outside quoted strings, so a comment
// such as c0 "Amsterdam 1936" is not an "am" operation. False when the line
// has no such operation.
bool FindEpdOperation(const char* line, const char* opcode, std::string* operands);
