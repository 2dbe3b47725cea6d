// Standard output for diagnostics, and the lines of a protocol that tolerates
// no other output.
//
// Diagnostics (boards, search iterations, table sizes, setup complaints) are
// written to std::cout from every layer. A protocol whose GUI must see only
// its own lines switches them off here once, and writes its lines through
// ProtocolLine, which still reaches standard output.
#pragma once
#include <string>
#include <vector>

// true: everything later written to std::cout is dropped; false: it goes to
// standard output again.
void SilenceDiagnostics(bool silent);
bool DiagnosticsSilenced();

// One line on standard output, flushed at once, silenced or not.
void ProtocolLine(const std::string& line);

// Why a system call failed (errno), as every message gives it. An xboard GUI
// takes any engine line holding "No such file", "not found" or "Permission
// denied" for an engine that failed to start and drops it, so no message
// may hold them: those reasons are worded otherwise.
std::string ErrorText(int err);

// The messages a lower layer returned, one diagnostic line each.
void PrintLines(const std::vector<std::string>& lines);

// Batch modes (PGN conversion, book building) write many thousands of lines
// that nobody waits for one by one: while on, standard output goes through
// one large buffer that is written when full and on FlushBatchOutput, and a
// line end with a flush no longer writes each line. Off writes what is left
// and restores the line-by-line output.
void BufferBatchOutput(bool on);
void FlushBatchOutput();
