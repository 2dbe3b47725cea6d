// EPD test-suite analysis (-analyse).
#pragma once

// Searches every position of the EPD file for max_time hundredths of a second
// and at most max_ply iterations, and compares the engine's move with the
// expected ones; report_name may be empty.
void AnalyseEpd(const char* epd_name, const char* report_name, int max_time, int max_ply, const char* tag);
