#include "search/hash.h"

#include <iostream>

// Placeholder until the tables land: the start-up line and the clears exist.
void InitHT(int n) { std::cout << "InitHT [" << n << "]" << std::endl; }
void ClearHT() {}
void ClearPawnHash() {}
