// PGN games into the temporary book file.
#pragma once

// Replays the first max_moves moves of every game of the PGN file and writes
// one record per move into the temporary file.
void ConvertPgn(const char* pgn_name, const char* temp_name, int max_moves);
