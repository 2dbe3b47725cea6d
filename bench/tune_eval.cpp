// Fits the weights of the default evaluation to labelled positions and writes
// them as src/eval/eval_weights.cpp.
//
// Usage: tune_eval [--epochs N] [--rate R] [--lambda L] [--out FILE] data.txt...
// Each data line is "FEN;result" or "FEN;result;cp": the result 1, 0.5 or 0
// for White, cp an engine's evaluation in centipawns from White's view. The
// label is lambda * (the cp read as an expected score) + (1 - lambda) * result;
// lines without cp use the result alone. Every tenth position is held out to
// show whether the fit carries over to positions it has not seen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "board/epd.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/position_check.h"
#include "search/hash.h"
#include "tune_eval.h"

namespace {

// What the command line sets. The defaults hold for each option left out: lambda 0.5 gives the
// engine's score and the game's result equal say in the label, and rate is the Adam step, in units
// of the weights themselves.
struct Options {
  int epochs = 2000;
  double rate = 4.0;
  double lambda = 0.5;
  std::string out = "eval_weights.cpp";
  std::vector<std::string> files;
};

// Fills o from the words of the command line. An option that stands last has no value, so it falls
// through to the "--" test and is refused like an unknown one; a word without two leading dashes
// is a data file. The return line also refuses an empty file list, a rate of 0 and a lambda
// outside 0 to 1.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--epochs" && has_value) o.epochs = std::atoi(argv[++i]);
    else if (a == "--rate" && has_value) o.rate = std::atof(argv[++i]);
    else if (a == "--lambda" && has_value) o.lambda = std::atof(argv[++i]);
    else if (a == "--out" && has_value) o.out = argv[++i];
    else if (a.rfind("--", 0) == 0) return false;
    else o.files.push_back(a);
  }
  return !o.files.empty() && o.epochs >= 0 && o.rate > 0 && o.lambda >= 0 && o.lambda <= 1;
}

// Reads one data file into the training and held-out sets; returns lines skipped.
long ReadData(const std::string& name, double lambda, tune::Data& train, tune::Data& held_out,
              long& seen) {
  std::ifstream in(name);
  if (!in) {
    std::cerr << "tune_eval: cannot read " << name << std::endl;
    std::exit(1);
  }
  long skipped = 0;
  std::string line;
  while (std::getline(in, line)) {
    size_t a = line.find(';');
    if (a == std::string::npos) {
      skipped++;
      continue;
    }
    size_t b = line.find(';', a + 1);
    std::string fen = line.substr(0, a);
    char* end = nullptr;
    // Without a second semicolon the result runs to the end of the line. With semicolons at 50 and
    // 54 the length is 54 - 50 - 1 = 3, as for "0.5".
    std::string result_text = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    double result = std::strtod(result_text.c_str(), &end);
    // strtod leaves end at the start of the text when it found no number there, which tells an
    // empty or wordy field from a real 0.
    if (end == result_text.c_str() || result < 0 || result > 1) {
      skipped++;
      continue;
    }
    double target = result;
    if (b != std::string::npos && lambda > 0) {
      std::string cp_text = line.substr(b + 1);
      double cp = std::strtod(cp_text.c_str(), &end);
      // A cp field without a number leaves the target at the bare result. For cp 100, lambda 0.5
      // and a win, the expected score is 1 / (1 + 10^-0.25) = 0.640, so the target is 0.5 * 0.640
      // + 0.5 * 1 = 0.820.
      if (end != cp_text.c_str()) target = lambda / (1 + std::pow(10.0, -cp / 400.0)) + (1 - lambda) * result;
    }
    ReadEpd(fen.c_str());
    if (!PositionIsValid(pos.wtm)) {
      skipped++;
      continue;
    }
    EvalTrace trace;
    TraceEvaluation(trace);
    // seen counts accepted positions only and runs on from file to file, so the 10th, 20th and
    // 30th accepted positions are held out wherever the files are divided.
    tune::AddSample(seen % 10 == 9 ? held_out : train, trace, (float)target);
    seen++;
  }
  return skipped;
}

// Writes the whole table to a temporary file beside the target and renames it at the end, so a
// failed write leaves an earlier table as it was. Any failure ends the program with status 1.
void WriteTable(const std::string& name, const tune::Params& p) {
  std::string temp = name + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) {
    std::cerr << "tune_eval: cannot write " << temp << std::endl;
    std::exit(1);
  }
  std::fprintf(f,
               "// Written by bench/tune_eval (see the README: tuning the evaluation); edit\n"
               "// by rerunning the tuner rather than by hand.\n"
               "#include \"eval/eval_weights.h\"\n\n"
               "const Weight eval_weights[EVAL_WEIGHTS] = {\n");
  for (int b = 0; b < weight_block_count; b++) {
    const WeightBlock& block = weight_blocks[b];
    std::fprintf(f, "    // %s\n", block.name);
    for (int i = 0; i < block.count; i++) {
      // The initialiser is positional: the blocks have to follow one another in index order
      // without gaps, or a weight would land in another one's slot.
      int w = block.first + i;
      std::fprintf(f, "%s{%ld, %ld},", i % 4 == 0 ? "    " : " ", std::lround(p.mg[w]),
                   std::lround(p.eg[w]));
      // Lines break after four pairs and at the end of a block, so a block of six prints four and
      // then two.
      if (i % 4 == 3 || i == block.count - 1) std::fprintf(f, "\n");
    }
  }
  std::fprintf(f, "};\n");
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  // fclose stands first so that the file is closed even when an earlier step failed; its own
  // result counts too, since buffered data may fail to reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    std::remove(temp.c_str());
    std::cerr << "tune_eval: cannot write " << name << std::endl;
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::cerr << "usage: tune_eval [--epochs N] [--rate R] [--lambda L] [--out FILE] data.txt..."
              << std::endl;
    return 2;
  }
  InitHT(17);
  InitTables();

  auto start = std::chrono::steady_clock::now();
  tune::Data train, held_out;
  long seen = 0, skipped = 0;
  for (const std::string& name : o.files) skipped += ReadData(name, o.lambda, train, held_out, seen);
  // The first held-out position is the tenth accepted one, so fewer than ten end the run here.
  if (train.samples.empty() || held_out.samples.empty()) {
    std::cerr << "tune_eval: too few positions" << std::endl;
    return 1;
  }
  std::printf("positions: %zu to fit, %zu held out, %ld lines skipped\n", train.samples.size(),
              held_out.samples.size(), skipped);

  // The fit starts from the weights compiled into this program. The scale k is fitted to them once
  // and then stays fixed, so that the losses printed before and during the fit are measured alike.
  tune::Params p = tune::FromTable(eval_weights);
  double k = tune::FitScale(train, p);
  std::printf("scale k %.4f; loss before: fit %.6f, held out %.6f\n", k, tune::Loss(train, p, k),
              tune::Loss(held_out, p, k));
  std::fflush(stdout);
  // Lives outside the loop because its moments and step count must carry over from one batch of
  // epochs to the next.
  tune::Adam adam;
  for (int done = 0; done < o.epochs; done += 100) {
    // Up to 100 epochs between reports: 250 epochs run as 100, 100 and 50. With 0 the loop is
    // skipped and the starting weights are written back.
    int n = o.epochs - done < 100 ? o.epochs - done : 100;
    double loss = tune::Fit(train, p, adam, k, n, o.rate);
    std::printf("epoch %d: fit %.6f, held out %.6f\n", done + n, loss, tune::Loss(held_out, p, k));
    std::fflush(stdout);
  }
  WriteTable(o.out, p);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("wrote %s in %.0f s\n", o.out.c_str(), seconds);
  return 0;
}
