// Fits the win/draw/loss model that UCI_ShowWDL shows to the engine's own
// games: the self-play rig's PGN, whose move comments carry the mover's
// score. Prints the fitted constants for WDL_MODEL in src/core/score.h, the
// fit's log-loss against the model in force, and a table of what it gives.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/tables.h"
#include "book/pgn_game.h"
#include "selfplay_rules.h"
#include "wdl_fit.h"

namespace {

const char* const USAGE =
    "Usage: wdl_fit [--skip-plies P] games.pgn [more.pgn ...]\n"
    "  games of the self-play rig (bench/selfplay), whose move comments hold\n"
    "  the mover's score (\"+0.35/12 0.451s\")\n"
    "  --skip-plies P  leave out the first P plies of each game (default 8)\n";

// The samples of one game; false, with the reason, for a game that cannot be replayed.
bool GameSamples(const PgnGame& game, int skip_plies, std::vector<wdl::Sample>* out, std::string* why) {
  // The value 2 marks a result that is none of the three finished ones, such as "*"; such a game
  // has no outcome to learn from.
  int white_result = game.result == "1-0" ? 1 : game.result == "0-1" ? -1 : game.result == "1/2-1/2" ? 0 : 2;
  if (white_result == 2) {
    *why = "no result";
    return false;
  }
  selfplay::Referee referee;
  const std::string* fen = game.Tag("FEN");
  if (!referee.Setup(fen ? *fen : "startpos", why)) return false;
  // The sample is taken between parsing the move and playing it, because the comment's score
  // belongs to the side about to move. Playing first would turn the side to move around and pair
  // the score with the wrong result.
  for (size_t i = 0; i < game.moves.size(); i++) {
    Move m = referee.ParseAny(game.moves[i]);
    if (!m) {
      *why = "move " + game.moves[i] + " cannot be played";
      return false;
    }
    double cp;
    // Plies count from 0, so with the default of 8 the first sample can come from the ninth move
    // played, White's fifth in a game from the usual start. cp is set only when NoteScore returns
    // true.
    if ((int)i >= skip_plies && wdl::NoteScore(game.comments[i], &cp)) {
      // Counted before the move is played, so a piece about to be captured still counts.
      int material = MaterialInPawns(referee.Board());
      // Turned to the mover's view: after 0-1 white_result is -1, which gives -1 with White to
      // move and 1 with Black to move.
      int result = referee.WhiteToMove() ? white_result : -white_result;
      out->push_back(wdl::Sample{cp, material, result});
    }
    referee.Play(m);
  }
  return true;
}

// Prints the four constants in the order a WdlModel initialiser is written here, and the loss of
// the unrounded model on the given samples. Both calls pass the same samples, so their losses can
// be compared.
void PrintModel(const char* name, const WdlModel& m, const std::vector<wdl::Sample>& samples) {
  std::printf("%s: {%.1f, %.3f, %.1f, %.3f}, log-loss %.5f\n", name, m.mid_base, m.mid_per_pawn, m.spread_base,
              m.spread_per_pawn, wdl::LogLoss(m, samples));
}

}  // namespace

int main(int argc, char** argv) {
  int skip_plies = 8;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    // As the last word, --skip-plies has no value and falls to the next branch, which reports it
    // as an unknown option.
    if (word == "--skip-plies" && i + 1 < argc) {
      skip_plies = std::atoi(argv[++i]);
    } else if (word.size() > 1 && word[0] == '-') {
      std::fprintf(stderr, "wdl_fit: unknown option %s\n%s", word.c_str(), USAGE);
      return 2;
    } else {
      files.push_back(word);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s", USAGE);
    return 2;
  }
  InitTables();
  // Samples gather over all the files, so one model is fitted to them together.
  std::vector<wdl::Sample> samples;
  long long games = 0, skipped = 0;
  for (const std::string& name : files) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "wdl_fit: cannot open %s\n", name.c_str());
      return 1;
    }
    PgnGameReader reader(in);
    PgnGame game;
    while (reader.Next(&game)) {
      std::string why;
      if (GameSamples(game, skip_plies, &samples, &why)) {
        games++;
      } else {
        skipped++;
        std::fprintf(stderr, "wdl_fit: %s, game at line %d skipped: %s\n", name.c_str(), game.first_line, why.c_str());
      }
    }
  }
  std::printf("%lld games (%lld skipped), %zu positions with a score\n", games, skipped, samples.size());
  // With no samples the loss is 0 for every model, and the fit would have nothing to follow.
  if (samples.empty()) return 1;
  PrintModel("in force", WDL_MODEL, samples);
  // Fit starts from the model in force and keeps only changes that lower the loss, so on these
  // samples the fitted model is never the worse one.
  WdlModel fitted = wdl::Fit(samples, WDL_MODEL);
  PrintModel("fitted", fitted, samples);
  std::printf("score  material:  win/draw/loss per mille\n");
  for (int cp : {0, 50, 100, 200, 400}) {
    std::printf("%5d", cp);
    for (int material : {10, 30, 50, 70}) {
      double w, l;
      WdlOdds(fitted, cp, material, &w, &l);
      // The draw is what win and loss leave over: w = 0.4 and l = 0.25 print as 400/350/250. Each
      // figure is rounded by itself, so a row's three may add up to 999 or 1001.
      std::printf("   %2d: %3.0f/%3.0f/%3.0f", material, 1000 * w, 1000 * (1 - w - l), 1000 * l);
    }
    std::printf("\n");
  }
  return 0;
}
