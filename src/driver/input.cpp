#include "driver/input.h"

// Placeholder until the xboard main loop lands.
int thinking;
int pondering;
int analyze_mode;
int force_mode;

void PollInput() {}
