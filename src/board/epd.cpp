#include "board/epd.h"

#include <cstring>
#include <initializer_list>
#include <iostream>

#include "board/position.h"
#include "board/tables.h"

static void (*setup_hook)() = nullptr;

// Holds a single hook, which ReadEpd runs on every set-up until it is replaced; a null pointer
// turns it off.
void SetSetupHook(void (*hook)()) { setup_hook = hook; }

static Bitboard* PieceSet(int code) {
  switch (code) {
    case PAWN: return &pos.w_pawns;
    case KNIGHT: return &pos.w_knights;
    case BISHOP: return &pos.w_bishops;
    case ROOK: return &pos.w_rooks;
    case QUEEN: return &pos.w_queens;
    case KING: return &pos.w_king;
    case -PAWN: return &pos.b_pawns;
    case -KNIGHT: return &pos.b_knights;
    case -BISHOP: return &pos.b_bishops;
    case -ROOK: return &pos.b_rooks;
    case -QUEEN: return &pos.b_queens;
    case -KING: return &pos.b_king;
  }
  return nullptr;
}

// Zero means "not a piece", which sends ReadEpd on to its tests for digits and slashes.
static int PieceCode(char c) {
  switch (c) {
    case 'P': return PAWN;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'p': return -PAWN;
    case 'n': return -KNIGHT;
    case 'b': return -BISHOP;
    case 'r': return -ROOK;
    case 'q': return -QUEEN;
    case 'k': return -KING;
  }
  return 0;
}

int fischer_random = 0;

// In the usual game K and Q name the rooks at h1 and a1 and need the king on
// e1; in Fischer random they name the outermost rook on that side of the
// king (X-FEN). A file letter names the rook on that file in either.
static void SetCastlingRights(const char* rights, int n) {
  pos.castle = 0;
  for (int i = 0; i < n; i++) {
    const char c = rights[i];
    const int white = c >= 'A' && c <= 'Z';
    const int back = white ? 0 : 56, king = white ? pos.w_king_sq : pos.b_king_sq;
    const int rook_code = white ? ROOK : -ROOK;
    const char u = (char)(white ? c : c - 'a' + 'A');
    int rook = -1;
    bool king_side;
    if (u == 'K' || u == 'Q') {
      king_side = u == 'K';
      if (!fischer_random) {
        if (king == back + 4) rook = back + (king_side ? 7 : 0);
      } else {
        for (int f = king_side ? 7 : 0; f != File(king); f += king_side ? -1 : 1)
          if (pos.sq[back + f] == rook_code) {
            rook = back + f;
            break;
          }
      }
    } else {
      rook = back + (u - 'A');
      king_side = File(rook) > File(king);
    }
    if (rook < 0) continue;
    const int right = white ? (king_side ? CASTLE_WK : CASTLE_WQ) : (king_side ? CASTLE_BK : CASTLE_BQ);
    pos.castle |= right;
    pos.castle_rook[CastleIndex(right)] = rook;
  }
  // Rights whose king or rook is not at home are dropped here.
  ComputeCastling();
}

static void ReportDecodingError(int i) { std::cout << "Error in epd decoding " << i << std::endl; }

void ReadEpd(const char* text) {
  pos.age = 0;

  std::memset(pos.sq, 0, sizeof pos.sq);
  pos.w_pawns = pos.w_rooks = pos.w_knights = pos.w_bishops = pos.w_queens = pos.w_king = 0;
  pos.b_pawns = pos.b_rooks = pos.b_knights = pos.b_bishops = pos.b_queens = pos.b_king = 0;
  pos.ep_square = 0;
  pos.castle = 0;

  // Board field.
  const char* p = text;
  int i = 0;
  while (i < 64 && *p && *p != ' ') {
    char c = *p++;
    int code = PieceCode(c);
    if (code) {
      int s = i ^ 56;
      pos.sq[s] = code;
      *PieceSet(code) |= set_mask[s];
      i++;
    } else if (c >= '1' && c <= '8') {
      i += c - '0';
    } else if (c == '/') {
      if (i % 8) ReportDecodingError(i);
    }
  }
  if (i != 64) ReportDecodingError(i);

  // Side to move: exactly one space, then "b".
  pos.wtm = (*p == ' ' && p[1] == 'b') ? 0 : 1;

  // Castling field: K, Q, k, q, or the rook's file (A-H for White, a-h for
  // Black, as in Shredder-FEN and X-FEN); the rook squares are settled once
  // the kings are known.
  const char* q = p;
  if (*q) q++;
  if (*q) q++;
  while (*q == ' ' || *q == '\t') q++;
  // The letters count in the order K, the files, Q for White, then k, the
  // files, q for Black; the first one out of that order ends the field.
  char rights[8];
  int n_rights = 0, last_rank = 0;
  while (n_rights < 8) {
    const char c = *q;
    int rank = c == 'K' ? 0 : c >= 'A' && c <= 'H' ? 1 : c == 'Q' ? 2 : c == 'k' ? 3 : c >= 'a' && c <= 'h' ? 4 : c == 'q' ? 5 : -1;
    if (rank < last_rank) break;
    last_rank = rank;
    rights[n_rights++] = c;
    q++;
  }
  // En-passant field.
  if (*q) q++;
  while (*q == ' ' || *q == '\t') q++;
  if (*q >= 'a' && *q <= 'h') {
    int file = *q - 'a';
    if (q[1] == '6' && pos.wtm == 1) pos.ep_square = 40 + file;
    else if (q[1] == '3' && pos.wtm == 0) pos.ep_square = 16 + file;
  }
  // A target square is kept only when it is empty and the pawn that has just
  // stepped over it stands behind it; otherwise a capture onto it could not be
  // made or taken back consistently.
  if (pos.ep_square) {
    int behind = pos.wtm ? pos.ep_square - 8 : pos.ep_square + 8;
    int enemy_pawn = pos.wtm ? -PAWN : PAWN;
    if (pos.sq[pos.ep_square] != 0 || pos.sq[behind] != enemy_pawn) pos.ep_square = 0;
  }

  ComputeDerivedSets();

  // Kings.
  if (!pos.w_king || !pos.b_king) std::cout << "Error in position : king not found" << std::endl;
  pos.w_king_sq = pos.w_king ? LSB(pos.w_king) : 0;
  pos.b_king_sq = pos.b_king ? LSB(pos.b_king) : 0;

  SetCastlingRights(rights, n_rights);

  ComputeMaterial();
  if (setup_hook) setup_hook();
  ComputePsqScore();
  ComputePieceCounts();
  pos.hash_key = HashKey(pos.wtm);
  pos.pawn_hash_key = PawnHashKey();
}

void SetInitialPosition() { ReadEpd("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"); }

// K, Q, k or q where that names the rook; its file letter where another rook
// stands further out on the same side, or always in Shredder-FEN.
static char CastlingLetter(int right, bool shredder) {
  const int i = CastleIndex(right), white = i < 2, king_side = i & 1;
  const int rook = pos.castle_rook[i], king = white ? pos.w_king_sq : pos.b_king_sq;
  bool outermost = true;
  for (int s = rook + (king_side ? 1 : -1); s >= 0 && s < 64 && Rank(s) == Rank(rook); s += king_side ? 1 : -1)
    if (pos.sq[s] == (white ? ROOK : -ROOK)) outermost = false;
  // In the usual game K and Q mean the e-file king and the corner rooks.
  if (!fischer_random && (File(king) != 4 || File(rook) != (king_side ? 7 : 0))) outermost = false;
  if (!shredder && (outermost || !pos.chess960)) return white ? (king_side ? 'K' : 'Q') : (king_side ? 'k' : 'q');
  return (char)((white ? 'A' : 'a') + File(rook));
}

const char* WriteEpd(bool shredder) {
  static char buffer[256];
  static const char letters[] = "kqrbnp.PNBRQK";
  char* out = buffer;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int s = 8 * rank + file;
      int code = pos.sq[s];
      if (code == 0) {
        empty++;
      } else if (code < -KING || code > KING) {
        std::cout << "Print EPD : cannot identify piece on square " << s << std::endl;
      } else {
        if (empty) *out++ = (char)('0' + empty);
        empty = 0;
        *out++ = letters[code + 6];
      }
    }
    if (empty) *out++ = (char)('0' + empty);
    if (rank) *out++ = '/';
  }
  *out++ = ' ';
  *out++ = pos.wtm ? 'w' : 'b';
  *out++ = ' ';
  if (!(pos.castle & (CASTLE_WK | CASTLE_WQ | CASTLE_BK | CASTLE_BQ))) *out++ = '-';
  for (int right : {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ})
    if (pos.castle & right) *out++ = CastlingLetter(right, shredder);
  *out++ = ' ';
  if (pos.ep_square) {
    *out++ = (char)('a' + File(pos.ep_square));
    *out++ = (char)('1' + Rank(pos.ep_square));
  } else {
    *out++ = '-';
    *out++ = ' ';
  }
  *out = 0;
  return buffer;
}

// Reads the piece sets, not pos.sq, so the diagram shows the sets' view of the board. The two
// lists below must keep the same order.
static char DiagramLetter(int s) {
  const Bitboard sets[12] = {pos.w_pawns, pos.w_rooks, pos.w_knights, pos.w_bishops,
                             pos.w_queens, pos.w_king, pos.b_pawns, pos.b_rooks,
                             pos.b_knights, pos.b_bishops, pos.b_queens, pos.b_king};
  static const char letters[] = "PRNBQKprnbqk";
  char c = ' ';
  for (int k = 0; k < 12; k++)
    if (sets[k] & set_mask[s]) c = letters[k];
  return c;
}

static const char frame[] = "+---+---+---+---+---+---+---+---+";

const char* BoardDiagram() {
  // The text takes 17 lines of 34 characters, a last newline and the terminator, 580 bytes in all.
  static char buffer[1024];
  char* out = buffer;
  auto put = [&out](const char* t) {
    while (*t) *out++ = *t++;
  };
  put(frame);
  put("\n|");
  for (int i = 0; i < 64; i++) {
    *out++ = ' ';
    *out++ = DiagramLetter(reading_order[i]);
    put(" |");
    if (i % 8 == 7) {
      put("\n");
      put(frame);
      put(i == 63 ? "\n" : "\n|");
    }
  }
  put("\n");
  *out = 0;
  return buffer;
}

void PrintBoard() {
  const char* text = BoardDiagram();
  // One line at a time, each flushed, like every other console line.
  while (*text) {
    // Is not null, because every line of the diagram, including the empty last one, ends in a
    // newline.
    const char* end = std::strchr(text, '\n');
    std::cout.write(text, end - text);
    std::cout << std::endl;
    text = end + 1;
  }
}
