// The program entry: start-up, options and the dispatch to the modes.
#pragma once

// Installs the hooks through which the lower layers reach the search and the
// input poll. The entry does it first; test programs do it too.
void ConnectLayers();
// The whole program: start-up, options, mode dispatch; returns the exit status.
int QuelmMain(int argc, const char* const* argv);
