// Every game of a PGN text, as the whole-game reader gives them.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "book/pgn_game.h"

inline std::vector<PgnGame> ReadPgnGames(const std::string& text) {
  std::istringstream in(text);
  PgnGameReader reader(in);
  std::vector<PgnGame> games;
  PgnGame g;
  while (reader.Next(&g)) games.push_back(g);
  return games;
}
