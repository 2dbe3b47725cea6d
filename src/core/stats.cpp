#include "core/stats.h"

#include <cstring>

SearchStats stats;

void ClearStats() { std::memset(&stats, 0, sizeof stats); }
