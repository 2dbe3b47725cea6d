/*
 * Keeps the settings of the command line, fills them first with defaults and then from the
 * arguments, and acts on those that name books or the help text. ParseOptions writes straight into
 * the global settings and touches only what an argument names, so ResetOptions has to run before
 * it. Afterwards OpenAllBooks turns book_dir and polyglot_book_file into open books. The default
 * book is a shared state of its own: default_book remembers what SettleDefaultBook opened, so that
 * it closes its own choice and leaves a book named by the user alone.
 */
#include "driver/options.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "book/book.h"
#include "book/polyglot.h"
#include "core/output.h"
#include "core/settings.h"
#include "eval/network.h"
#include "learn/learn.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time_control.h"
#include "tablebases/tablebases.h"

// Until ResetOptions runs these are zero or empty, except threads_option: max_ply, for example, is
// 0 and not 8.
std::string analyse_file;
int analyse_mode;
int xboard_mode;
int max_time;
int max_ply;
std::string out_file;
std::string tag;
int hash_size;
int hash_size_given;
std::string pgn_source;
std::string temp_file;
int build_book;
int max_book_moves;
std::string tb_dir;
std::string book_dir;
int perft_depth;
int eval_mode;
int bench_mode;
std::string fen;
std::string polyglot_book_file;
std::string annotate_file;
int chart_mode;
int threads_option = 1;
int max_time_given;
int max_ply_given;

// Also resets settings defined in other modules, such as epd_mode, use_books and skill_level. It
// only assigns variables: a book that is open or a network that is loaded stays as it is.
void ResetOptions() {
  analyse_file.clear();
  analyse_mode = 0;
  xboard_mode = 1;
  // In hundredths of a second: 260 seconds.
  max_time = 26000;
  max_ply = 8;
  out_file.clear();
  tag = "unknown configuration";
  hash_size = DEFAULT_HASH_BITS;
  hash_size_given = 0;
  pgn_source.clear();
  temp_file = "temp.dat";
  build_book = 0;
  max_book_moves = 12;
  epd_mode = 0;
  tb_dir = DEFAULT_TB_DIR;
  book_dir.clear();
  perft_depth = 0;
  eval_mode = 0;
  bench_mode = 0;
  fen.clear();
  polyglot_book_file.clear();
  annotate_file.clear();
  chart_mode = 0;
  max_time_given = 0;
  max_ply_given = 0;
  use_books = 1;
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
  threads_option = 1;
  classic_search = 0;
  use_network = 1;
  limit_strength = false;
  strength_elo = STRENGTH_ELO_DEFAULT;
  skill_level = SKILL_LEVEL_MAX;
}

// Decimal integer: optional sign and leading digits; no digits give 0.
static long ReadInteger(const char* text) {
  // strtol stops at the first character that is no digit, so "12abc" gives 12. The clamp keeps the
  // callers' casts to int from wrapping: 99999999999 becomes INT_MAX and still meets their range
  // checks as a number that is too large.
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return v;
}

// The values index option_names, so both lists must keep the same order. As names are found by
// substring, a longer name has to stand before one it contains: with "-eval" ahead of "-evalfile",
// the latter could not be reached. OPT_COUNT is both the table's size and the answer for "no such
// option".
enum OptionId {
  OPT_ANALYSE, OPT_XBOARD, OPT_MAXTIME, OPT_MAXPLY, OPT_OUTFILE, OPT_TAG, OPT_HASHSIZE,
  OPT_PGNSOURCE, OPT_TEMPFILE, OPT_BUILDBOOK, OPT_MAX_BOOK_MOVES, OPT_EPDMODE, OPT_HELP,
  OPT_TBDIR, OPT_PERFT, OPT_FEN, OPT_EVALFILE, OPT_EVAL, OPT_BENCH, OPT_BOOKDIR, OPT_VERSION, OPT_BOOKFILE, OPT_OVERHEAD,
  OPT_ANNOTATE, OPT_CHART, OPT_THREADS, OPT_CLASSIC, OPT_ELO, OPT_COUNT
};

// Matched by substring, first match in this order wins.
static const char* const option_names[OPT_COUNT] = {
  "-analyse", "-xboard", "-maxtime", "-maxply", "-outfile", "-tag", "-hashsize",
  "-pgnsource", "-tempfile", "-buildbook", "-max_book_moves", "-epdmode", "-help",
  "-tbdir", "-perft", "-fen", "-evalfile", "-eval", "-bench", "-bookdir", "-version", "-bookfile", "-overhead",
  "-annotate", "-chart", "-threads", "-classic", "-elo"};

// Lists the plain switches; whatever is not listed takes a value. A new switch has to be added
// here, or it would swallow the argument after it.
static bool TakesArgument(int id) {
  switch (id) {
    case OPT_XBOARD: case OPT_BUILDBOOK: case OPT_EPDMODE: case OPT_HELP:
    case OPT_EVAL: case OPT_BENCH: case OPT_VERSION: case OPT_CHART: case OPT_CLASSIC:
      return false;
  }
  return true;
}

// The option an argument names: by substring of its name part (before any
// "="), the first match in the table's order; "-h" is the help. OPT_COUNT
// when it names none.
static int OptionOf(const std::string& name) {
  // Compared whole, because as a substring "-h" would also be found in "-hashsize". The table
  // needs no entries with two dashes: "--perft" contains "-perft".
  if (name == "-h" || name == "--h") return OPT_HELP;
  int id = 0;
  while (id < OPT_COUNT && name.find(option_names[id]) == std::string::npos) id++;
  return id;
}

// Changes no setting and prints nothing, unlike ParseOptions, which can print messages before it
// reaches the version option. Whichever comes first decides: "-version -help" gives true, "-help
// -version" gives false.
bool AsksForVersion(int argc, const char* const* argv) {
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] != '-') continue;
    std::string arg = argv[i];
    int id = OptionOf(arg.substr(0, arg.find('=')));
    if (id == OPT_HELP) return false;
    if (id == OPT_VERSION) return true;
  }
  return false;
}

// Applies the arguments from left to right, so a repeated option takes its last value. A refused
// argument is only noted and the loop goes on, which reports the mistakes of the whole line in one
// run. Help and version return at once, whatever was noted before them.
ParseResult ParseOptions(int argc, const char* const* argv) {
  bool error = false, usage = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    // A word without a dash that belongs to no option is passed over silently; the value of an
    // option does not come here, as it is consumed together with its option below.
    if (arg[0] != '-') continue;
    // "-name=value" and "--name=value" stand for "-name value".
    std::string text = arg;
    // Only the first "=" splits, so "-tag=a=b" sets the tag to "a=b". Matching the name part alone
    // keeps a value that happens to contain an option's name from choosing the option. Without
    // "=", eq is npos and substr returns the whole argument.
    size_t eq = text.find('=');
    std::string name = text.substr(0, eq);
    int id = OptionOf(name);
    if (id == OPT_COUNT) {
      std::cout << "Unknown parameter : " << arg << " (quelm -help lists the options)" << std::endl;
      usage = true;
      continue;
    }
    if (id == OPT_HELP) return PARSE_HELP;
    if (id == OPT_VERSION) return PARSE_VERSION;
    // Points into argv or into inline_value, which therefore has to live as long as the switch
    // below. It stays null for the plain switches; "-tag=" gives an empty string, not null.
    const char* value = nullptr;
    std::string inline_value;
    if (!TakesArgument(id)) {
      if (eq != std::string::npos) {
        std::cout << "Option " << option_names[id] << " takes no value : " << arg << std::endl;
        usage = true;
        continue;
      }
    } else if (eq != std::string::npos) {
      inline_value = text.substr(eq + 1);
      value = inline_value.c_str();
    } else if (i + 1 < argc) {
      // The next argument is taken even when it starts with a dash. That lets "-overhead -5" reach
      // the range check as a number, and it also means "-maxply -bench" reads "-bench" as a depth,
      // which gives 0 and is refused.
      value = argv[++i];
    } else {
      std::cout << "Option " << option_names[id] << " needs a value : " << arg << std::endl;
      usage = true;
      continue;
    }
    switch (id) {
      case OPT_ANALYSE:
        if (value) {
          // -analyse and -xboard undo each other's mode, so the later one on the line wins.
          analyse_file = value;
          analyse_mode = 1;
          xboard_mode = 0;
        }
        break;
      case OPT_XBOARD:
        xboard_mode = 1;
        analyse_mode = 0;
        break;
      case OPT_MAXTIME:
        if (value) {
          double seconds = std::strtod(value, nullptr);
          // Written as a negation so that "nan", for which every comparison is false, is refused
          // along with negative times. The second test runs before the cast because converting a
          // double beyond the range of int is undefined. A value of 2.5 is stored as 250.
          if (!(seconds >= 0) || seconds * 100 > INT_MAX) {
            std::cout << "Invalid time : " << value << std::endl;
            error = true;
          } else {
            max_time = (int)(seconds * 100);
            max_time_given = 1;
          }
        }
        break;
      case OPT_MAXPLY:
        if (value) {
          long v = ReadInteger(value);
          if (v < 1) {
            std::cout << "Invalid depth : " << value << std::endl;
            error = true;
          } else {
            max_ply = (int)v;
            max_ply_given = 1;
          }
        }
        break;
      case OPT_OUTFILE:
        if (value) out_file = value;
        break;
      case OPT_TAG:
        if (value) tag = value;
        break;
      case OPT_HASHSIZE:
        if (value) hash_size = (int)ReadInteger(value);
        hash_size_given = 1;
        std::cout << "hashsize : " << hash_size << std::endl;
        // The size is an exponent of two: with entries of 16 bytes, 17 is a table of 2 MB and 25
        // one of 512 MB.
        if (hash_size < 17 || hash_size > 25) {
          std::cout << "Invalid hash table size : " << hash_size << " (valid 17..25)" << std::endl;
          error = true;
        }
        break;
      case OPT_PGNSOURCE:
        if (value) pgn_source = value;
        break;
      case OPT_TEMPFILE:
        if (value) temp_file = value;
        break;
      case OPT_BUILDBOOK:
        build_book = 1;
        break;
      case OPT_MAX_BOOK_MOVES:
        if (value) {
          long v = ReadInteger(value);
          if (v < 0) {
            std::cout << "Invalid number of book moves : " << value << std::endl;
            error = true;
          } else {
            max_book_moves = (int)v;
          }
        }
        break;
      case OPT_EPDMODE:
        epd_mode = 1;
        break;
      case OPT_TBDIR:
        if (value) tb_dir = value;
        break;
      case OPT_PERFT:
        if (value) {
          long v = ReadInteger(value);
          // 0 has to be refused here, since perft_depth 0 means that no perft run was asked for.
          if (v < 1 || v > 20) {
            std::cout << "Invalid perft depth : " << value << std::endl;
            error = true;
          } else {
            perft_depth = (int)v;
          }
        }
        break;
      case OPT_FEN:
        if (value) fen = value;
        break;
      case OPT_EVAL:
        eval_mode = 1;
        break;
      case OPT_BENCH:
        bench_mode = 1;
        break;
      case OPT_BOOKDIR:
        if (value) book_dir = value;
        break;
      case OPT_BOOKFILE:
        if (value) polyglot_book_file = value;
        break;
      case OPT_OVERHEAD:
        if (value) {
          long v = ReadInteger(value);
          if (v < MOVE_OVERHEAD_MIN || v > MOVE_OVERHEAD_MAX) {
            std::cout << "Invalid move overhead : " << value << " (valid " << MOVE_OVERHEAD_MIN << ".."
                      << MOVE_OVERHEAD_MAX << " milliseconds)" << std::endl;
            error = true;
          } else {
            move_overhead_ms = (int)v;
          }
        }
        break;
      case OPT_THREADS:
        if (value) {
          long v = ReadInteger(value);
          if (v < 1 || v > MAX_SEARCH_THREADS) {
            std::cout << "Invalid number of threads : " << value << " (valid 1.." << MAX_SEARCH_THREADS << ")"
                      << std::endl;
            error = true;
          } else {
            threads_option = (int)v;
          }
        }
        break;
      case OPT_ANNOTATE:
        if (value) annotate_file = value;
        break;
      case OPT_CHART:
        chart_mode = 1;
        break;
      case OPT_CLASSIC:
        classic_search = 1;
        break;
      case OPT_EVALFILE:
        if (value) {
          // The file is loaded while the arguments are still being read. A failure is reported but
          // counts as neither an error nor wrong usage, so the program can still run.
          std::string why;
          if (!LoadNetworkFile(value, &why))
            std::cout << "Network not loaded : " << why << " (the built-in network is used)" << std::endl;
        }
        break;
      case OPT_ELO:
        if (value) {
          long v = ReadInteger(value);
          if (v < STRENGTH_ELO_MIN || v > STRENGTH_ELO_MAX) {
            std::cout << "Invalid playing strength : " << value << " (valid " << STRENGTH_ELO_MIN << ".."
                      << STRENGTH_ELO_MAX << " Elo, " << STRENGTH_ELO_MAX << " for full strength)" << std::endl;
            error = true;
          } else {
            // One option does what takes two in the protocols: it sets the Elo and switches the
            // limit on.
            limit_strength = true;
            strength_elo = (int)v;
          }
        }
        break;
    }
  }
  // Wrong usage outranks a refused value when both occurred.
  return usage ? PARSE_USAGE : error ? PARSE_ERROR : PARSE_RUN;
}

// With book_dir "books" or "books/" the name "book.bin" becomes "books/book.bin"; with none it
// stays relative to the working folder.
std::string BookFile(const char* name) {
  if (book_dir.empty()) return name;
  return book_dir.back() == '/' ? book_dir + name : book_dir + "/" + name;
}

// The messages list must not be null, as it is written to without a check. A bad folder does not
// end the function: the files are tried all the same.
void OpenBooks(std::vector<std::string>* messages) {
  // A folder that is not there says so first: the files' messages alone
  // would not tell why none of them opens.
  struct stat st;
  // st is filled only when stat succeeds, so the folder test has to come second, in the else
  // branch.
  if (!book_dir.empty() && stat(book_dir.c_str(), &st) != 0)
    messages->push_back("Book folder " + book_dir + " : " + ErrorText(errno));
  else if (!book_dir.empty() && !S_ISDIR(st.st_mode))
    messages->push_back("Book folder " + book_dir + " : not a folder");
  OpenBook(BookFile("book.bin").c_str(), BookFile("index.dat").c_str(), messages);
  OpenLearning(BookFile("learn.txt").c_str(), BookFile("learn.bin").c_str(), messages);
}

std::vector<std::string> DataFolders(const char* argv0) {
  char self[4096];
  // readlink writes no terminating NUL; the byte held back leaves room for the one added below. If
  // the link cannot be read, argv0 serves instead, and an argv0 without a slash yields no folders
  // at all.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir;
  if (n > 0) {
    self[n] = 0;
    dir = self;
  } else if (argv0) {
    dir = argv0;
  }
  size_t slash = dir.rfind('/');
  // The slash is kept, so "/usr/bin/quelm" gives "/usr/bin/" and then "/usr/bin/../share/quelm/".
  // The program's own folder must remain last in the list, because DefaultBookPlaces leaves out
  // the last entry.
  dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);
  // bin/../share/quelm, or games/../share/games/quelm as Debian lays out
  // games; a build folder keeps its data beside the executable.
  if (dir.empty()) return {};
  return {dir + "../share/quelm/", dir + "../share/games/quelm/", dir};
}

// The help text: in a data folder, the working folder as the last resort.
static std::string FindHelpFile(const char* argv0) {
  std::vector<std::string> places;
  for (const std::string& folder : DataFolders(argv0)) places.push_back(folder + "quelm.hlp");
  places.push_back("quelm.hlp");
  for (const std::string& place : places)
    if (access(place.c_str(), R_OK) == 0) return place;
  return "";
}

std::vector<std::string> DefaultBookPlaces() {
  std::vector<std::string> places;
  // Not the program's own folder: a build folder is also where books are
  // built in the own format, under the same name.
  std::vector<std::string> folders = DataFolders(nullptr);
  // Written as i + 1 < size() because size() - 1 would wrap to a huge number when the list is
  // empty.
  for (size_t i = 0; i + 1 < folders.size(); i++) places.push_back(folders[i] + "book.bin");
  // Then the book of gnuchess-book, in the system's data folders.
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  // For "/a:/b" the pieces start at 0 and 3; then start becomes 6, beyond the length of 5, and the
  // loop ends. Empty pieces, as in "/a::/b", are skipped below.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty()) places.push_back(dir + (dir.back() == '/' ? "" : "/") + "games/gnuchess/book.bin");
    start = end + 1;
  }
  return places;
}

// Path of the book SettleDefaultBook opened, or empty. Another book may have been opened since, so
// DefaultBookInUse compares it with the name of the book that is open now.
static std::string default_book;

std::string DefaultBookInUse() {
  return !default_book.empty() && PolyglotBookName() == default_book ? default_book : std::string();
}

// The default book comes last, because the choice depends on whether an own book was opened.
void OpenAllBooks(std::vector<std::string>* messages) {
  OpenBooks(messages);
  OpenPolyglotBook(polyglot_book_file, messages);
  SettleDefaultBook(DefaultBookPlaces(), messages);
}

// Can be called again after each change of the book settings: a default book still in use and
// still wanted is neither reopened nor announced twice.
void SettleDefaultBook(const std::vector<std::string>& places, std::vector<std::string>* messages) {
  const bool in_use = !DefaultBookInUse().empty();
  // What counts is that a polyglot book is named, not that it opened: a wrong name is not quietly
  // replaced by a default book.
  if (!polyglot_book_file.empty() || OwnBookOpen()) {
    // Closes only the default book; when in_use is false, the open polyglot book may be the one
    // the user named.
    if (in_use) OpenPolyglotBook("", nullptr);
    default_book.clear();
    return;
  }
  if (in_use) return;
  default_book.clear();
  for (const std::string& place : places) {
    // A place without a readable file is passed over without a message.
    if (access(place.c_str(), R_OK) != 0) continue;
    // A damaged book is reported and the next place is tried.
    if (!OpenPolyglotBook(place, messages)) continue;
    // An empty file is no book: it would hide the one in the next place.
    if (PolyglotBookEntries() == 0) {
      OpenPolyglotBook("", nullptr);
      if (messages) messages->push_back("Polyglot book " + place + " : no entries, the next place is tried");
      continue;
    }
    default_book = place;
    if (messages) messages->push_back("Opening book : " + place + " (polyglot, found in the standard places)");
    return;
  }
}

int ShowHelp(const char* argv0) {
  std::string path = FindHelpFile(argv0);
  if (path.empty()) {
    std::cout << "Help file quelm.hlp not found" << std::endl;
    return 0;
  }
  if (isatty(STDOUT_FILENO)) {
    // Page it on a terminal; the file name goes to the pager as one argument, no shell.
    std::cout.flush();
    // If fork fails, or the pager cannot be started or ends badly, control falls through to the
    // plain copy below, so the text is still shown.
    pid_t child = fork();
    if (child == 0) {
      const char* pager = "more";
      execlp(pager, pager, path.c_str(), (char*)nullptr);
      // _exit leaves without running the exit handlers and stream flushes the child inherited from
      // the parent. The status 127 makes the parent print the text itself.
      _exit(127);
    }
    if (child > 0) {
      int status = 0;
      waitpid(child, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    }
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::cout << "Help file quelm.hlp cannot be read" << std::endl;
    return 0;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) std::cout.write(buffer, (std::streamsize)got);
  std::fclose(f);
  std::cout.flush();
  return 0;
}

int ShowVersion() {
  std::cout << "Quelm " << QUELM_VERSION << std::endl;
  return 0;
}
