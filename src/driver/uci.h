// The UCI protocol, for the GUIs, tournament managers and bots that speak it.
//
// The first line the engine reads chooses the protocol: "uci" hands the rest
// of the run to this driver, anything else leaves the xboard interpreter in
// charge. In UCI mode standard output carries UCI lines only; every other
// diagnostic is silenced, and bad input is answered with one "info string".
#pragma once
#include <string>

// True for the line that selects UCI ("uci", surrounding blanks allowed).
bool IsUciGreeting(const char* line);

// The command word of a line as the driver reads it: the first word, words
// being separated by any white space.
std::string UciCommandWord(const std::string& line);

// Answers the greeting and speaks UCI until "quit" or the end of input,
// reading on where the greeting ended.
[[noreturn]] void RunUci();

// Runs the lines of the text as a whole UCI session whose input has ended,
// from a fresh driver state, and returns (a "quit" still ends the program).
// For the fuzzer, which drives many sessions in one process.
void RunUciText(const std::string& input);

// The budget of a move in milliseconds from the mover's clock and increment
// (milliseconds), the moves to the time control (0: none known) and the
// moves already played: the time rule of xboard play counted in
// milliseconds, so a short clock is never given a whole hundredth; at least 1.
long long ClockBudgetMs(long long own_ms, long long inc_ms, int moves_to_go, int game_length);

// A search score as UCI shows it: "cp N" (hundredths of a pawn) or "mate N"
// (moves, negative when the side to move is mated).
std::string UciScore(int score);

// Checks a FEN (board and side to move required; castling, en-passant square
// and the two counters optional) and gives it in the form ReadEpd reads.
// Returns false with the reason in *why when the text is malformed or shows
// a board no game can reach (a pawn on the first or last rank).
bool NormalizeFen(const std::string& text, std::string* epd, std::string* why);
