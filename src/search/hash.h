// Transposition table, pawn hash table, score scale and search statistics.
#pragma once
#include <cstdint>

void InitHT(int n);
void ClearHT();
void ClearPawnHash();
