#include "tablebases/probe_code.h"

#include <dirent.h>
#include <gtb-probe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/position.h"
#include "core/exit_order.h"
#include "core/output.h"
#include "core/score.h"
#include "movegen/make.h"
#include "tablebases/tablebases.h"

namespace {

// Gaviota names a table by the men of its two sides, each a king followed by
// queens, rooks, bishops, knights and pawns ("kqk", "krpkr"); the stronger side
// comes first, and one file holds both sides to move. Its compression scheme
// is the file's last suffix: ".gtb.cp1" .. ".gtb.cp4".
const int name_order[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
const char name_letter[7] = {0, 'p', 'n', 'b', 'r', 'q', 'k'};
constexpr int SCHEMES = 5;  // index = the library's scheme number; 0 (uncompressed) is not looked for
constexpr int MAX_MEN = 5;   // the largest tables the library probes

struct Table {
  std::string name;
  std::string path;  // the file that passed the check
  int counts[2][7];  // by side (0 first, 1 second) and piece type
  bool present[2];
};

std::vector<Table> tables;                // table t is tables[t - 1]
std::unordered_map<uint32_t, int> by_signature;  // signature key of the first side first -> t
bool library_up = false;
bool cache_on = false;
const char** library_paths = nullptr;
int library_scheme = 0;
std::string link_folder;  // the library's one folder: links to the registered files
pid_t link_owner = 0;     // a forked child that exits leaves the folder to its parent

// Three bits per count; only signatures of at most MAX_MEN men are ever keyed.
uint32_t SignatureKey(const int first[7], const int second[7]) {
  uint32_t key = 0;
  for (int type = PAWN; type <= QUEEN; type++) key = key << 3 | first[type];
  for (int type = PAWN; type <= QUEEN; type++) key = key << 3 | second[type];
  return key;
}

std::string SideName(const int counts[7]) {
  std::string s = "k";
  for (int type : name_order) s.append(counts[type], name_letter[type]);
  return s;
}

// Men counts of a table name, or false when it is not a name of a table the
// library could hold (letters in its order, two kings, 3 to 5 men).
bool ParseTableName(const std::string& name, int counts[2][7]) {
  for (int s = 0; s < 2; s++)
    for (int t = 0; t < 7; t++) counts[s][t] = 0;
  int side = -1, men = 0;
  for (char c : name) {
    if (c == 'k') {
      if (++side > 1) return false;
    } else {
      if (side < 0) return false;
      int type = 0;
      while (type < 6 && name_letter[type] != c) type++;
      if (type == 0 || type == 6) return false;
      counts[side][type]++;
    }
    men++;
  }
  if (side != 1 || men < 3 || men > MAX_MEN) return false;
  return SideName(counts[0]) + SideName(counts[1]) == name;
}

// "kqk.gtb.cp4" -> name "kqk", scheme 4; false for any other file name.
bool SplitFileName(const std::string& file, std::string* name, int* scheme) {
  size_t dot = file.find(".gtb.cp");
  if (dot == std::string::npos || dot + 8 != file.size()) return false;
  char digit = file[dot + 7];
  if (digit < '1' || digit >= '0' + SCHEMES) return false;
  *name = file.substr(0, dot);
  *scheme = digit - '0';
  return true;
}

enum FileCheck { FILE_GOOD, FILE_UNREADABLE, FILE_DAMAGED };

uint32_t Little32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The library trusts the layout of a compressed table file: ten 32-bit words
// of header (the eighth-from-last, word 8, the offset of the first block),
// then the offsets of the blocks and of the file's end, each block holding at
// most 64 KB. A short or damaged layout makes it read past its buffers, so
// such a file is never handed to it.
FileCheck CheckTableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FILE_UNREADABLE;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return FILE_UNREADABLE;
  const uint32_t MAX_BLOCK = 65536;
  unsigned char header[40];
  FileCheck result = FILE_DAMAGED;
  uint64_t size = (uint64_t)st.st_size;
  if (std::fread(header, 1, sizeof header, f) == sizeof header) {
    uint32_t block_size = Little32(header + 8), tail1 = Little32(header + 16), tail2 = Little32(header + 24);
    uint32_t first = Little32(header + 32);
    uint64_t n = first >= 52 && (first - 40) % 4 == 0 ? (first - 40) / 4 : 0;
    bool ok = n % 2 == 1 && first <= size && block_size >= 1 && block_size <= MAX_BLOCK && tail1 <= block_size &&
              tail2 <= block_size;
    uint32_t previous = first;
    for (uint64_t i = 0; ok && i < n; i++) {
      unsigned char word[4];
      ok = std::fread(word, 1, 4, f) == 4;
      uint32_t at = ok ? Little32(word) : 0;
      if (i == 0) ok = ok && at == first;
      else ok = ok && at >= previous + 2 && at - previous <= MAX_BLOCK;
      previous = at;
    }
    if (ok && previous == size) result = FILE_GOOD;
  }
  std::fclose(f);
  return result;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

void RemoveLinkFolder() {
  if (link_folder.empty() || link_owner != getpid()) return;
  if (DIR* dir = opendir(link_folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unlink((link_folder + "/" + e->d_name).c_str());
    closedir(dir);
  }
  rmdir(link_folder.c_str());
  link_folder.clear();
}

void StopLibrary() {
  if (cache_on) tbcache_done();
  cache_on = false;
  if (library_up) tb_done();
  library_up = false;
  if (library_paths) tbpaths_done(library_paths);
  library_paths = nullptr;
  RemoveLinkFolder();
}

// The library opens tables by name in the folders it is given, the first
// folder first, and reopens them by name while it runs. It is given one
// folder of the engine's own, in the temporary directory, holding a link to
// each registered file under the table's name, so that it can open nothing
// else. The folder goes when the tables are closed or the program exits.
bool MakeLinkFolder(int scheme, std::string* why) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "quelm-tb-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) {
    *why = pattern + " : " + ErrorText(errno);
    return false;
  }
  link_folder = name.data();
  link_owner = getpid();
  RunAtExit(EXIT_CLOSE_TABLES, StopLibrary);
  for (const Table& t : tables) {
    char target[PATH_MAX];
    std::string link = link_folder + "/" + t.name + ".gtb.cp" + std::to_string(scheme);
    if (!realpath(t.path.c_str(), target) || symlink(target, link.c_str()) != 0) {
      *why = link + " : " + ErrorText(errno);
      RemoveLinkFolder();
      return false;
    }
  }
  return true;
}

struct Found {
  std::string name;
  std::string path;
  int scheme;
};

}  // namespace

int InitProbeCode(const char* directories, std::vector<std::string>* messages) {
  tables.clear();
  by_signature.clear();

  // The folders of the list, each searched for table files.
  std::vector<Found> found;
  std::string list = directories ? directories : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) end = list.size();
    std::string folder = Trim(list.substr(start, end - start));
    start = end + 1;
    if (folder.empty()) continue;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      // "missing" would hide a folder that is there but cannot be read.
      int error = errno;
      messages->push_back((error == ENOENT ? "Tablebase folder missing : " : "Tablebase folder cannot be read : ") +
                          folder + " (" + ErrorText(error) + ")");
      continue;
    }
    int n = 0;
    while (dirent* e = readdir(dir)) {
      Found f;
      int counts[2][7];
      std::string file = e->d_name;
      if (!SplitFileName(file, &f.name, &f.scheme) || !ParseTableName(f.name, counts)) continue;
      FileCheck check = CheckTableFile(folder + "/" + file);
      if (check != FILE_GOOD) {
        messages->push_back(std::string(check == FILE_UNREADABLE ? "Tablebase file not readable : "
                                                                  : "Tablebase file damaged : ") +
                            folder + "/" + file);
        continue;
      }
      f.path = folder + "/" + file;
      found.push_back(f);
      n++;
    }
    closedir(dir);
    messages->push_back("Tablebase folder : " + folder + " : " + std::to_string(n) + " table files");
  }

  // The library reads one compression scheme: the one most tables were found
  // in, and on a tie the higher scheme (4 is the library's default).
  int per_scheme[SCHEMES] = {0};
  for (const Found& f : found) per_scheme[f.scheme]++;
  int scheme = SCHEMES - 1;
  for (int s = SCHEMES - 1; s >= 1; s--)
    if (per_scheme[s] > per_scheme[scheme]) scheme = s;

  int most_men = 0;
  for (const Found& f : found) {
    if (f.scheme != scheme) continue;
    Table t;
    ParseTableName(f.name, t.counts);
    uint32_t key = SignatureKey(t.counts[0], t.counts[1]);
    if (by_signature.count(key)) continue;  // the first folder with a sound copy wins
    t.name = f.name;
    t.path = f.path;
    t.present[0] = t.present[1] = true;
    tables.push_back(t);
    by_signature[key] = (int)tables.size();
    if ((int)f.name.size() > most_men) most_men = (int)f.name.size();
  }

  StopLibrary();
  if (tables.empty()) return 0;
  int ignored = (int)found.size() - per_scheme[scheme];
  std::string found_text =
      "Tablebases : " + std::to_string(tables.size()) + " tables, compression scheme cp" + std::to_string(scheme);
  if (ignored) found_text += ", " + std::to_string(ignored) + " files of other schemes ignored";
  messages->push_back(found_text);

  std::string why;
  if (MakeLinkFolder(scheme, &why)) {
    library_paths = tbpaths_add(tbpaths_init(), link_folder.c_str());
    library_scheme = scheme;
    tb_init(0, scheme, library_paths);
    library_up = tb_is_initialized();
  } else {
    messages->push_back("Tablebase link folder not made : " + why);
  }
  if (!library_up) {
    StopLibrary();
    tables.clear();
    by_signature.clear();
    return 0;
  }
  return most_men;
}

void SetProbeCache(size_t bytes) {
  if (cache_on) tbcache_done();
  cache_on = false;
  // The library keeps the cache memory itself; every byte goes to distance-to-mate blocks.
  if (library_up) cache_on = tbcache_init(bytes, 0);
}

int FindTable(const int counts[10]) {
  if (tables.empty()) return 0;
  int white[7] = {0}, black[7] = {0};
  int men = 2;
  for (int type = PAWN; type <= QUEEN; type++) {
    white[type] = counts[type - 1];
    black[type] = counts[type + 4];
    men += white[type] + black[type];
  }
  if (men > MAX_MEN) return 0;
  for (int type = PAWN; type <= QUEEN; type++)
    if (white[type] < 0 || black[type] < 0) return 0;
  auto it = by_signature.find(SignatureKey(white, black));
  if (it != by_signature.end()) return it->second;
  it = by_signature.find(SignatureKey(black, white));
  if (it != by_signature.end()) return -it->second;
  return 0;
}

bool TablePresent(int table, int side) {
  if (table < 1 || table > (int)tables.size() || side < 0 || side > 1) return false;
  return tables[table - 1].present[side];
}

// The index lists the squares of the table's men, six bits each, in a fixed
// order: the first side's king, the second side's king, then the first side's
// men and the second side's, each by type in the order of the table's name.
// Squares are in the table's terms: with the inversion flag the board is
// turned over (square ^ 56), so that the first side always plays up the board.
// Two facts that the squares alone cannot say use squares no such man can
// stand on:
//   - the pawn that may be taken en passant (on the fourth rank for the first
//     side, the fifth for the second) is written on the first or eighth rank
//     of its file;
//   - a rook that may still castle is written on its own king's square
//     (queen side) or on the other king's square (king side).
// Bit 31 marks a position the index cannot describe.
constexpr uint32_t INDEX_INVALID = 1u << 31;

uint32_t TableIndex(int table, int side, const int* first_board, const int* second_board, int ep_square,
                    int inversion, int castling) {
  if (table < 1 || table > (int)tables.size()) return INDEX_INVALID;
  const Table& t = tables[table - 1];
  const int* boards[2] = {first_board, second_board};
  int flip = inversion ? 56 : 0;
  int squares[MAX_MEN], types[MAX_MEN], sides[MAX_MEN];
  int n = 0;
  for (int s = 0; s < 2; s++) {
    int k = FindKing(boards[s]);
    if (k == 127) return INDEX_INVALID;
    squares[n] = k ^ flip, types[n] = KING, sides[n++] = s;
  }
  for (int s = 0; s < 2; s++) {
    for (int type : name_order) {
      int from = 0;
      for (int i = 0; i < t.counts[s][type]; i++) {
        int square = 127;
        if (i == 0) {
          square = FindPiece(boards[s], type);
        } else {
          for (int q = from; q < 64 && square == 127; q++)
            if (boards[s][q] == type) square = q;
        }
        if (square == 127) return INDEX_INVALID;
        from = square + 1;
        squares[n] = square ^ flip, types[n] = type, sides[n++] = s;
      }
    }
  }

  // The pawn that has just moved two squares stands in front of the
  // en-passant square and belongs to the side not to move.
  if (ep_square >= 0 && ep_square < 64) {
    int e = ep_square ^ flip;
    int mover = 1 - side;  // the side that played the double step, in table terms
    int pawn = mover == 0 ? e + 8 : e - 8;
    bool right_rank = mover == 0 ? Rank(e) == 2 : Rank(e) == 5;
    for (int i = 2; i < n && right_rank; i++)
      if (types[i] == PAWN && sides[i] == mover && squares[i] == pawn) squares[i] = mover == 0 ? File(e) : 56 + File(e);
  }

  // Castling rights in table terms: the first side castles on rank 1.
  int first_q = inversion ? CASTLE_BQ : CASTLE_WQ, first_k = inversion ? CASTLE_BK : CASTLE_WK;
  int second_q = inversion ? CASTLE_WQ : CASTLE_BQ, second_k = inversion ? CASTLE_WK : CASTLE_BK;
  for (int s = 0; s < 2; s++) {
    int home = s == 0 ? 0 : 56;
    if (squares[s] != home + E1) continue;
    bool q_right = castling & (s == 0 ? first_q : second_q);
    bool k_right = castling & (s == 0 ? first_k : second_k);
    for (int i = 2; i < n; i++) {
      if (types[i] != ROOK || sides[i] != s) continue;
      if (q_right && squares[i] == home + A1) squares[i] = squares[s];
      else if (k_right && squares[i] == home + H1) squares[i] = squares[1 - s];
    }
  }

  uint32_t index = 0;
  for (int i = 0; i < n; i++) index |= (uint32_t)squares[i] << (6 * i);
  return index;
}

// The library's answer as a value from the side to move's view: a win in p
// plies is worth 32767 - p and a loss p - 32767, so that ten times the value
// is the search's score of a mate p plies away. Distances longer than
// TB_LONGEST_PLIES share its value: one ply further would leave the mate
// range at the deepest ply a search reaches. Mated already (a loss in 0
// plies) gets no answer: the search scores the mate on the board itself.
constexpr unsigned TB_LONGEST_PLIES = (MATE - MATE_BOUND) / 10 - MAX_PLY;

int ValueOfResult(int result, unsigned plies) {
  if (plies > TB_LONGEST_PLIES) plies = TB_LONGEST_PLIES;
  switch (result) {
    case TB_RESULT_DRAW:
      return 0;
    case TB_RESULT_WIN:
      return plies == 0 ? TB_UNREADABLE_VALUE : MATE / 10 - (int)plies;
    case TB_RESULT_LOSS:
      return plies == 0 ? TB_UNREADABLE_VALUE : (int)plies - MATE / 10;
  }
  return TB_UNREADABLE_VALUE;
}

bool DecodeIndex(int table, uint32_t index, TablePosition* p) {
  if (table < 1 || table > (int)tables.size() || (index & INDEX_INVALID)) return false;
  const Table& t = tables[table - 1];

  // The men in the order of the index; the first side plays White.
  int squares[MAX_MEN], types[MAX_MEN], sides[MAX_MEN];
  int n = 0;
  for (int s = 0; s < 2; s++) types[n] = KING, sides[n++] = s;
  for (int s = 0; s < 2; s++)
    for (int type : name_order)
      for (int i = 0; i < t.counts[s][type]; i++) types[n] = type, sides[n++] = s;
  for (int i = 0; i < n; i++) squares[i] = (index >> (6 * i)) & 63;
  if (index >> (6 * n)) return false;

  p->ep = tb_NOSQUARE;
  p->castles = tb_NOCASTLE;
  for (int i = 2; i < n; i++) {
    int q = squares[i];
    if (types[i] == ROOK && q == squares[sides[i]]) {
      squares[i] = sides[i] == 0 ? A1 : A8;
      p->castles |= sides[i] == 0 ? tb_WOOO : tb_BOOO;
    } else if (types[i] == ROOK && q == squares[1 - sides[i]]) {
      squares[i] = sides[i] == 0 ? H1 : H8;
      p->castles |= sides[i] == 0 ? tb_WOO : tb_BOO;
    } else if (types[i] == PAWN && (Rank(q) == 0 || Rank(q) == 7)) {
      if (p->ep != tb_NOSQUARE) return false;
      squares[i] = Rank(q) == 0 ? q + 24 : q - 24;
      p->ep = Rank(q) == 0 ? q + 16 : q - 16;
    }
  }
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (squares[i] == squares[j]) return false;

  int nw = 0, nb = 0;
  for (int i = 0; i < n; i++) {
    if (sides[i] == 0) p->w_sq[nw] = squares[i], p->w_pc[nw++] = (unsigned char)types[i];
    else p->b_sq[nb] = squares[i], p->b_pc[nb++] = (unsigned char)types[i];
  }
  p->w_sq[nw] = p->b_sq[nb] = tb_NOSQUARE;
  p->w_pc[nw] = p->b_pc[nb] = tb_NOPIECE;
  return true;
}

namespace {

bool LibraryProbe(int side, const TablePosition& p, unsigned ep, unsigned* info, unsigned* plies) {
  return tb_probe_hard(side == 0 ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, ep, p.castles, p.w_sq, p.b_sq, p.w_pc,
                       p.b_pc, info, plies) != 0;
}

void Withdraw(int table) { tables[table - 1].present[0] = tables[table - 1].present[1] = false; }

// The library answers no, with nothing read, for a position with castling
// rights (the tables hold none); positions that cannot arise (the side not
// to move in check, kings side by side) it answers as forbidden. Any other
// no is a failure to read, after which it gives up the whole table, both
// sides to move, until it is reopened. Such a failure is the file's only
// when the file no longer checks out or the position still cannot be read
// after a reopen; a file replaced while open, or any other failure that a
// reopen cures, costs one reopen and no table. Returns whether the retry
// answered, with its answer.
bool RetryFailedProbe(int table, int side, const TablePosition& p, unsigned* info, unsigned* plies) {
  if (p.castles != tb_NOCASTLE) return false;
  // An en-passant position is answered through the positions after the
  // captures as well; when the same men without the en-passant square are
  // answered, the table reads, and only this position goes without.
  if (p.ep != tb_NOSQUARE && LibraryProbe(side, p, tb_NOSQUARE, info, plies)) return false;
  if (CheckTableFile(tables[table - 1].path) != FILE_GOOD) {
    Withdraw(table);
    return false;
  }
  tb_restart(0, library_scheme, library_paths);
  if (!tb_is_initialized()) {
    for (int t = 1; t <= (int)tables.size(); t++) Withdraw(t);
    return false;
  }
  tbcache_flush();  // blocks read before the reopen may belong to a replaced file
  if (LibraryProbe(side, p, p.ep, info, plies)) return true;
  Withdraw(table);
  return false;
}

}  // namespace

int ProbeTable(int table, int side, uint32_t index) {
  TablePosition p;
  if (!cache_on || !TablePresent(table, side) || !DecodeIndex(table, index, &p)) return TB_UNREADABLE_VALUE;
  unsigned info = tb_UNKNOWN, plies = 0;
  if (!LibraryProbe(side, p, p.ep, &info, &plies) && !RetryFailedProbe(table, side, p, &info, &plies))
    return TB_UNREADABLE_VALUE;
  int result = TB_RESULT_NONE;
  if (info == tb_DRAW) {
    result = TB_RESULT_DRAW;
  } else if (info == tb_WMATE) {
    result = side == 0 ? TB_RESULT_WIN : TB_RESULT_LOSS;
  } else if (info == tb_BMATE) {
    result = side == 1 ? TB_RESULT_WIN : TB_RESULT_LOSS;
  }
  return ValueOfResult(result, plies);
}

const char* TableLinkFolder() { return link_folder.c_str(); }
