// Command-line options: their settings, the parser and the help text.
#pragma once
#include <string>
#include <vector>

// Option settings.
extern std::string analyse_file;
extern int analyse_mode;
extern int xboard_mode;
extern int max_time;  // hundredths of a second per analysed position
extern int max_ply;
extern std::string out_file;
extern std::string tag;
extern int hash_size;
extern int hash_size_given;  // -hashsize was on the command line
// The table a GUI gets unless it asks for another: 2^22 entries, 64 MB, what
// analysis in a GUI fills in seconds at a smaller size. The bench keeps the
// 4 MB (2^18) its signatures were counted with.
constexpr int DEFAULT_HASH_BITS = 22;
constexpr int BENCH_HASH_BITS = 18;
extern std::string pgn_source;
extern std::string temp_file;
extern int build_book;
extern int max_book_moves;
extern std::string tb_dir;
// Folder of book.bin, index.dat, learn.txt and learn.bin; empty = working folder.
extern std::string book_dir;
extern std::string polyglot_book_file;  // -bookfile: a polyglot book for play, "" for none
// Extra modes for users and for testing the engine.
extern int perft_depth;  // 0 = no perft run
extern int eval_mode;
extern int bench_mode;
extern std::string fen;
// -annotate FILE [-chart]: PGN games written back with evaluations. The mode
// has limits of its own unless -maxtime or -maxply is given.
extern std::string annotate_file;
extern int chart_mode;
extern int max_time_given;
extern int max_ply_given;
// -threads N: search threads, the main thread included (1..MAX_SEARCH_THREADS).
extern int threads_option;

constexpr const char* QUELM_VERSION = "1.068";

// PARSE_ERROR: a value refused (status 1); PARSE_USAGE: an argument that
// names no option, or an option without its value or with one it takes
// none of (status 2).
enum ParseResult { PARSE_RUN, PARSE_HELP, PARSE_VERSION, PARSE_ERROR, PARSE_USAGE };

// Puts every setting back to its default.
void ResetOptions();
// Reads the options (arguments 1..argc-1) into the settings.
ParseResult ParseOptions(int argc, const char* const* argv);
// Whether the arguments ask for the version before anything else that ends
// the program: then the program prints that one line and nothing else.
bool AsksForVersion(int argc, const char* const* argv);
// The path of a book or master-book file: the name inside book_dir.
std::string BookFile(const char* name);
// Opens the opening book and the master opening book in book_dir; what each
// found goes to messages.
void OpenBooks(std::vector<std::string>* messages);
// The folders of the program's own data (its help text, a book that comes
// with it): the installed layouts beside the program's folder first.
std::vector<std::string> DataFolders(const char* argv0);
// Where a polyglot book is looked for when none is named and the book folder
// holds no own book, in this order: book.bin in the program's data folders,
// then games/gnuchess/book.bin (Debian's gnuchess-book) in each of the
// system's data folders (XDG_DATA_DIRS, by default /usr/local/share and
// /usr/share).
std::vector<std::string> DefaultBookPlaces();
// Opens the first polyglot book of places that can be read when no polyglot
// book is named (-bookfile, BookFile) and no own book is open, and closes the
// one it opened once either is; what it opened goes to messages.
void SettleDefaultBook(const std::vector<std::string>& places, std::vector<std::string>* messages);
// Every book of the settings: OpenBooks, the polyglot book named by
// -bookfile, else the first default one that SettleDefaultBook finds.
void OpenAllBooks(std::vector<std::string>* messages);
// The book SettleDefaultBook opened while it is in use, "" otherwise.
std::string DefaultBookInUse();

// Shows the help file; returns the exit status.
int ShowHelp(const char* argv0);
// Prints the program name and version; returns the exit status.
int ShowVersion();
