/*
 * Defines the shared report stream, not yet open, and its flag.
 */
#include "core/report.h"

std::ofstream report;
int report_open = 0;
