// The score scale shared by the evaluation, the tablebases and the search.
#pragma once

// Score scale: thousandths of a pawn from the side to move's view.
constexpr int MATE = 327670;
constexpr int INF_SCORE = 327680;
constexpr int MATE_BOUND = 320000;
