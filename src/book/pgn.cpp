#include "book/pgn.h"

#include <iostream>

void ConvertPgn(const char*, const char*, int) {
  std::cout << "PGN conversion is not available yet" << std::endl;
}
