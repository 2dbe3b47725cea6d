#include "driver/epd_suite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "board/epd.h"
#include "board/position.h"
#include "book/san.h"
#include "core/clock.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/stats.h"
#include "eval/pawn_hash.h"
#include "game/repetition.h"
#include "movegen/position_check.h"
#include "driver/engine_move.h"
#include "search/iterate.h"
#include "search/limits.h"
#include "search/search.h"

namespace {

// A line holds at most LINE_SIZE - 1 characters besides its line end, so that
// it fits a buffer of LINE_SIZE with its terminating NUL.
constexpr size_t LINE_SIZE = 4096;
// The operand text of "bm" or "am" is cut to MOVE_TEXT_SIZE - 1 characters.
constexpr size_t MOVE_TEXT_SIZE = 256;
// A line shorter than this, its line end included, ends the suite.
constexpr size_t SHORTEST_LINE = 5;

const char* const NOT_FOUND_FILE = "notfound.epd";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordEnd(char c) { return c == '\0' || IsBlank(c) || c == ','; }

struct SuiteLine {
  std::string text;   // without its line end
  size_t raw_length;  // characters read, the line end included
  bool too_long;
};

// Reads one line, whatever its length, keeping no more than fits the line
// buffer; false at the end of the file or on a read error.
bool ReadSuiteLine(std::FILE* f, SuiteLine* line) {
  line->text.clear();
  line->raw_length = 0;
  int c;
  while ((c = std::getc(f)) != EOF) {
    line->raw_length++;
    if (c == '\n') break;
    // One character more than allowed is kept, to tell a CR line end from an overlong line.
    if (line->text.size() <= LINE_SIZE - 1) line->text.push_back((char)c);
  }
  if (line->raw_length == 0) return false;
  if (!line->text.empty() && line->text.back() == '\r') line->text.pop_back();
  line->too_long = line->text.size() > LINE_SIZE - 1;
  // Everything downstream reads the text as a C string: a NUL byte ends it.
  line->text.resize(std::strlen(line->text.c_str()));
  return true;
}

bool EndsSuite(const SuiteLine& line) { return line.raw_length < SHORTEST_LINE; }

// The moves named after an opcode ("bm", "am") in the current position.
struct MoveSet {
  bool present = false;
  std::vector<Move> moves;  // the words that converted, in order

  bool Holds(Move m) const {
    for (Move x : moves)
      if (x == m) return true;
    return false;
  }
};

MoveSet ConvertMoves(const char* line, const char* opcode, const char* label, int wtm) {
  MoveSet set;
  std::string text;
  if (!FindEpdOperation(line, opcode, &text)) return set;
  set.present = true;
  if (text.size() > MOVE_TEXT_SIZE - 1) {
    std::cout << "Move text after \"" << opcode << "\" longer than " << MOVE_TEXT_SIZE - 1
              << " characters cut" << std::endl;
    // A word cut in two could name another move: drop it whole.
    size_t keep = MOVE_TEXT_SIZE - 1;
    if (!IsWordEnd(text[keep]))
      while (keep > 0 && !IsWordEnd(text[keep - 1])) keep--;
    text.resize(keep);
  }
  std::cout << label << text << std::endl;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWordEnd(text[i])) i++;
    size_t start = i;
    while (i < text.size() && !IsWordEnd(text[i])) i++;
    if (i == start) break;
    std::string word = text.substr(start, i - start);
    Move m = TestMove(word.c_str(), wtm);
    if (m)
      set.moves.push_back(m);
    else
      std::cout << "Move not recognized : " << word << std::endl;
  }
  return set;
}

// Percentage in single precision; 0 for an empty whole.
float Percent(double part, double whole) {
  if (whole <= 0) return 0.0f;
  return (float)part * 100.0f / (float)whole;
}

class Suite {
 public:
  Suite(int max_time, int max_ply) : max_time_(max_time), max_ply_(max_ply) {}

  int Run(const char* epd_name, const char* report_name, const char* tag);

 private:
  void Analyse(const SuiteLine& line, int number);
  void Reject(const SuiteLine& line, const char* reason);
  void Miss(const SuiteLine& line);
  void WriteResults();
  // Verbose report lines: only with a report and not in EPD mode.
  bool Verbose() const { return report_open && !epd_mode; }

  int max_time_;
  int max_ply_;
  std::ofstream not_found_;
  int64_t total_nodes_ = 0;
  int64_t total_qnodes_ = 0;
};

int Suite::Run(const char* epd_name, const char* report_name, const char* tag) {
  std::FILE* epd = std::fopen(epd_name, "rb");
  if (!epd) {
    std::cout << "Cannot open file " << epd_name << std::endl;
    return 1;
  }
  // The suite is read whole first, so that the progress lines can tell the
  // number of positions, also when the file is a pipe.
  std::vector<SuiteLine> lines;
  SuiteLine line;
  while (ReadSuiteLine(epd, &line) && !EndsSuite(line)) lines.push_back(line);
  bool read_error = std::ferror(epd);
  std::fclose(epd);
  // A directory opens but cannot be read: as good as missing.
  if (read_error && lines.empty()) {
    std::cout << "Cannot open file " << epd_name << std::endl;
    return 1;
  }
  int status = 0;
  if (read_error) {
    std::cout << "Cannot read file " << epd_name << " beyond position " << lines.size() << std::endl;
    status = 1;
  }
  int total = (int)lines.size();

  not_found_.open(NOT_FOUND_FILE, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!not_found_.is_open()) {
    std::cout << "Cannot open file " << NOT_FOUND_FILE << " for writing : missed positions are not saved"
              << std::endl;
    status = 1;
  }

  if (report_name && *report_name) {
    report.open(report_name, std::ios::out | std::ios::trunc);
    if (!report.is_open()) {
      std::cout << "Cannot open output file " << report_name << std::endl;
      report.clear();
      status = 1;
    }
  }
  report_open = report.is_open() ? 1 : 0;
  if (Verbose()) report << "Description : " << tag << "\n\n";

  int64_t start = ReadClock();
  for (int number = 1; number <= total; number++) {
    Analyse(lines[number - 1], number);
    std::cout << "Progress : " << number << " of " << total << " positions, " << stats.bm_found
              << " found, " << (ReadClock() - start) * 0.01 << " seconds" << std::endl;
  }

  if (Verbose()) WriteResults();
  if (report_open) {
    report.flush();
    if (!report) {
      std::cout << "Cannot write output file " << report_name << " : the report is incomplete" << std::endl;
      status = 1;
    }
    report.close();
    report.clear();
    report_open = 0;
  }
  if (not_found_.is_open()) {
    not_found_.flush();
    if (!not_found_) {
      std::cout << "Cannot write file " << NOT_FOUND_FILE << " : missed positions are not all saved"
                << std::endl;
      status = 1;
    }
    not_found_.close();
  }
  return status;
}

void Suite::Analyse(const SuiteLine& line, int number) {
  std::cout << "Analysing position : " << line.text << std::endl;
  if (Verbose()) report << "Analysing position : " << line.text << "\n";
  if (line.too_long) {
    std::cout << "Line " << number << " is longer than " << LINE_SIZE - 1 << " characters" << std::endl;
    Reject(line, "line too long");
    return;
  }

  ReadEpd(line.text.c_str());
  ClearRepetitions();
  int wtm = pos.wtm;
  // Neither the move reader nor the search can work without both kings or
  // with the side not to move in check.
  if (const char* problem = PositionProblem(wtm)) {
    std::cout << "Illegal position : " << problem << std::endl;
    Reject(line, problem);
    return;
  }

  MoveSet best = ConvertMoves(line.text.c_str(), "bm", "Best move converted ", wtm);
  // Avoided moves judge a position only when it names no best move.
  MoveSet avoid;
  if (!best.present) avoid = ConvertMoves(line.text.c_str(), "am", "Avoid move converted ", wtm);
  const MoveSet& judge = best.present ? best : avoid;
  bool judged = false;
  if (judge.present) {
    stats.bm_identified++;
    if (judge.moves.empty())
      stats.bm_unrecognized++;
    else
      judged = true;
  }
  Move expected = best.moves.empty() ? 0 : best.moves[0];

  int64_t start = ReadClock();
  Move ponder;
  // At most max_ply - 1 iterations; even a position with one legal move is
  // searched, to report on it.
  SearchLimits limits;
  limits.depth = std::max(max_ply_ - 1, 1);
  limits.time = FixedBudget(max_time_);
  limits.analysis = true;
  Move m = BookOrSearch(wtm, limits, &ponder, expected);

  if (judged) {
    bool found = best.present ? best.Holds(m) : (m != 0 && !avoid.Holds(m));
    if (found) {
      stats.bm_found++;
      if (Verbose()) report << "Best move found !\n";
    } else {
      Miss(line);
    }
  }

  total_nodes_ += stats.nodes;
  total_qnodes_ += stats.qnodes;
  stats.positions++;
  stats.time_taken += (int)(ReadClock() - start);
  if (Verbose()) {
    int used = CountPawnEntries();
    report << "pawn hashtable full : " << used << " (" << (int64_t)used * 100 / PAWN_ENTRIES << "%)" << std::endl;
  }
}

// A line that cannot be searched counts as a position whose best move was
// not found, so that the solved share never hides it.
void Suite::Reject(const SuiteLine& line, const char* reason) {
  if (Verbose()) report << "Position not analysed : " << reason << "\n";
  stats.bm_identified++;
  stats.positions++;
  // An overlong line is not kept whole, and a cut copy could not be run again.
  if (line.too_long) {
    if (Verbose()) report << "Best move not found !" << std::endl;
    return;
  }
  Miss(line);
}

void Suite::Miss(const SuiteLine& line) {
  if (Verbose()) report << "Best move not found !" << std::endl;
  if (not_found_.is_open()) not_found_ << line.text << "\n" << std::flush;
}

void Suite::WriteResults() {
  int64_t all = total_nodes_ + total_qnodes_;
  double seconds = stats.time_taken * 0.01;
  report << "\n\nRESULTS :\n\n";
  report << "nodes  = " << total_nodes_ << " (" << Percent(total_nodes_, all) << "%)\n";
  report << "qnodes = " << total_qnodes_ << " (" << Percent(total_qnodes_, all) << "%)\n";
  report << "positiones searched = " << stats.positions << "\n";
  report << "time taken = " << seconds << " seconds\n";
  report << "best moves identified = " << stats.bm_identified << "\n";
  report << "  of which were not recognized = " << stats.bm_unrecognized << "\n";
  report << "  from the rest, best moves found = " << stats.bm_found << " ("
         << Percent(stats.bm_found, stats.bm_identified - stats.bm_unrecognized) << "%)\n";
  // A run shorter than one clock tick has no measurable speed.
  report << "average nps = " << (stats.time_taken > 0 ? all / seconds : 0.0) << "\n";
  report << "hash probes = " << stats.hash_probes << "\n";
  report << "hash hits = " << stats.hash_hits << " (" << Percent(stats.hash_hits, stats.hash_probes) << "%)\n";
  report << "pawn hash replaced = " << stats.pawn_replaced << " ("
         << Percent(stats.pawn_replaced, stats.pawn_stores) << "%)\n";
  report << "pawn scores found : " << stats.pawn_hits << "\n";
  report << "pawn scores computed : " << stats.pawn_misses << " ("
         << Percent(stats.pawn_misses, stats.pawn_hits + stats.pawn_misses) << "%)" << std::endl;
}

}  // namespace

bool FindEpdOperation(const char* line, const char* opcode, std::string* operands) {
  size_t length = std::strlen(opcode);
  bool quoted = false;
  for (size_t i = 0; line[i]; i++) {
    if (line[i] == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || i == 0) continue;
    char before = line[i - 1];
    if (!IsBlank(before) && before != ';') continue;
    if (std::strncmp(line + i, opcode, length) != 0 || !IsBlank(line[i + length])) continue;
    const char* start = line + i + length;
    while (IsBlank(*start)) start++;
    const char* end = start;
    while (*end && *end != ';') end++;
    while (end > start && IsBlank(end[-1])) end--;
    operands->assign(start, end);
    return true;
  }
  return false;
}

int AnalyseEpd(const char* epd_name, const char* report_name, int max_time, int max_ply, const char* tag) {
  // The books answer as in analysis: their best move, always the same.
  int saved_analyze_mode = analyze_mode;
  analyze_mode = 1;
  ClearStats();
  int status = Suite(max_time, max_ply).Run(epd_name, report_name, tag);
  analyze_mode = saved_analyze_mode;
  return status;
}
