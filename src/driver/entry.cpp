#include "driver/entry.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "board/epd.h"
#include "board/tables.h"
#include "book/book_builder.h"
#include "book/pgn.h"
#include "book/polyglot.h"
#include "core/output.h"
#include "driver/annotate.h"
#include "driver/epd_suite.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/tools.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_memory.h"
#include "search/threads.h"
#include "tablebases/tablebases.h"

void ConnectLayers() {
  InitSearch();
  SetPollHook(PollInput);
}

int QuelmMain(int argc, const char* const* argv) {
  std::remove("evaluate.debug");
  ResetOptions();
  ConnectLayers();
  // A version request answers in one line, without the echo.
  if (AsksForVersion(argc, argv)) return ShowVersion();
  for (int i = 0; i < argc; i++) std::cout << argv[i] << std::endl;

  ParseResult parsed = ParseOptions(argc, argv);
  if (parsed == PARSE_HELP) return ShowHelp(argc > 0 ? argv[0] : nullptr);
  if (parsed == PARSE_VERSION) return ShowVersion();
  if (parsed == PARSE_ERROR) return 1;
  if (parsed == PARSE_USAGE) return 2;

  if (build_book || !pgn_source.empty()) {
    // The book modes never search: the table is announced as in every mode
    // but not built, and nobody waits for their output line by line.
    std::cout << "InitHT [17]" << std::endl;
    BufferBatchOutput(true);
    InitTables();
    int status = build_book ? BuildBook(temp_file.c_str(), BookFile("book.bin").c_str(), BookFile("index.dat").c_str())
                            : ConvertPgn(pgn_source.c_str(), temp_file.c_str(), max_book_moves);
    BufferBatchOutput(false);
    return status;
  }
  if (perft_depth || eval_mode || bench_mode) {
    // The bench keeps the table its signatures were counted with.
    InitHT(bench_mode && !hash_size_given ? BENCH_HASH_BITS : hash_size);
    InitTables();
    if (perft_depth) return RunPerft();
    if (eval_mode) return RunEval();
    return RunBench();
  }
  InitHT(hash_size);
  InitTables();
  std::vector<std::string> messages;
  InitTB(tb_dir.c_str(), &messages);
  SetSearchThreads(threads_option, &messages);
  PrintLines(messages);
  if (!annotate_file.empty()) {
    // The annotator leaves the moves of the book in use unmarked.
    messages.clear();
    OpenAllBooks(&messages);
    PrintLines(messages);
    return RunAnnotate();
  }
  if (analyse_mode && !analyse_file.empty()) {
    return AnalyseEpd(analyse_file.c_str(), out_file.c_str(), max_time, max_ply, tag.c_str());
  }
  if (xboard_mode) {
    SetInitialPosition();
    messages.clear();
    OpenAllBooks(&messages);
    PrintLines(messages);
    MainLoop();  // never returns
  }
  return 0;
}
