// Quiet positions from PGN games, each with the game's result for White,
// one "FEN;score" line each: the data an evaluation tuner fits its weights
// to. See tune_positions.h for what is kept.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/tables.h"
#include "book/pgn_game.h"
#include "driver/protocol_options.h"
#include "tune_positions.h"

namespace {

const char* const USAGE =
    "Usage: tune_positions [--every N] [--skip-plies P] [--max M] out.txt file1.pgn [file2.pgn ...]\n"
    "  --every N       keep every Nth position after the skipped plies (default 3)\n"
    "  --skip-plies P  leave out the first P plies of each game (default 16)\n"
    "  --max M         stop after M positions (default: no limit)\n";

struct Arguments {
  tune::SampleSettings sample;
  std::string out;
  std::vector<std::string> pgns;
};

bool ParseArguments(int argc, char** argv, Arguments* a, std::string* why) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    // v is a long long because --max may go up to a million million, beyond the range of an int.
    long long low = 0, high = 0, v = 0;
    // Each option only sets its bounds here; the shared check below reads and tests the value. The
    // lower bound of 1 matters for --every, which the sampler uses as a divisor.
    if (word == "--every") low = 1, high = 1000000;
    else if (word == "--skip-plies") low = 0, high = 1000000;
    else if (word == "--max") low = 1, high = 1000000000000LL;
    else if (word.size() > 1 && word[0] == '-') {
      *why = "unknown option " + word;
      return false;
    } else {
      files.push_back(word);
      continue;
    }
    // The test for a missing value comes first, so argv[i + 1] is read only where there is a word.
    // "--every 0" is refused with "needs a whole number from 1 to 1000000".
    if (i + 1 == argc || !ParseNumber(argv[i + 1], &v) || v < low || v > high) {
      *why = word + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high);
      return false;
    }
    i++;
    // The casts to int lose nothing, as both options were held to at most 1000000 above.
    if (word == "--every") a->sample.every = (int)v;
    else if (word == "--skip-plies") a->sample.skip_plies = (int)v;
    else a->sample.max_positions = v;
  }
  if (files.size() < 2) {
    *why = "an output file and at least one PGN file are needed";
    return false;
  }
  // The first plain word is the output file and the rest are inputs; options may stand before,
  // between or after them.
  a->out = files[0];
  a->pgns.assign(files.begin() + 1, files.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, &args, &why)) {
    std::fprintf(stderr, "tune_positions: %s\n%s", why.c_str(), USAGE);
    return 1;
  }
  // Every input is checked before the output is made, so that a misspelt
  // name costs no half-written file.
  for (const std::string& name : args.pgns) {
    struct stat st;
    // The directory test is separate because on some systems a directory can be opened as a stream
    // and fails only when read.
    if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !std::ifstream(name)) {
      std::fprintf(stderr, "tune_positions: cannot read %s\n", name.c_str());
      return 1;
    }
  }
  std::FILE* out = std::fopen(args.out.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "tune_positions: cannot write %s\n", args.out.c_str());
    return 1;
  }
  // The sampler replays games on the board, which needs these tables, so they are built before the
  // first AddGame.
  InitTables();

  // One sampler serves all the files, so a position met in one file is not written again from
  // another, and --max limits the total.
  tune::Sampler sampler(args.sample);
  long long read = 0, used = 0;
  int status = 0;
  std::vector<std::string> lines;
  for (const std::string& name : args.pgns) {
    std::ifstream in(name, std::ios::binary);
    PgnGameReader reader(in);
    PgnGame game;
    int number = 0;
    // Full is asked first, so that no further game is read once the limit is reached. number
    // restarts with each file for the messages, while read counts over all of them.
    while (!sampler.Full() && reader.Next(&game)) {
      number++;
      read++;
      // AddGame appends to lines, so without this the previous game's positions would be written
      // again.
      lines.clear();
      tune::GameUse use = sampler.AddGame(game, &lines, &why);
      // What the reader repaired may have cost moves or whole games.
      std::string where = name + " game " + std::to_string(number) + " (line " + std::to_string(game.first_line) + ")";
      for (const std::string& note : game.notes)
        std::fprintf(stderr, "tune_positions: %s: %s\n", where.c_str(), note.c_str());
      if (use == tune::GameUse::BAD)
        std::fprintf(stderr, "tune_positions: %s skipped: %s\n", where.c_str(), why.c_str());
      // A used game may still have given no line, when none of its positions was quiet or all had
      // been seen before.
      if (use != tune::GameUse::USED) continue;
      used++;
      for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
    }
    // A read error ends this file only: the lines already gained from it stay, the next files are
    // still read, and the exit status becomes 1.
    if (reader.ReadFailed()) {
      std::fprintf(stderr, "tune_positions: cannot read %s beyond game %d\n", name.c_str(), number);
      status = 1;
    }
  }
  if (std::ferror(out) | std::fclose(out)) {
    std::fprintf(stderr, "tune_positions: cannot write %s\n", args.out.c_str());
    return 1;
  }
  std::fprintf(stderr, "tune_positions: %lld games read, %lld used, %lld positions written to %s\n", read, used,
               sampler.Written(), args.out.c_str());
  return status;
}
