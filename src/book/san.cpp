#include "book/san.h"

#include <cstring>
#include <iostream>

#include "board/epd.h"
#include "board/move_text.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "movegen/movegen.h"

namespace {

bool IsLetter(char c) { return c >= 'a' && c <= 'h'; }
bool IsDigit(char c) { return c >= '1' && c <= '8'; }
bool IsBlank(char c) { return (signed char)c <= 32; }
int SquareOf(char file, char rank) { return (file - 'a') + 8 * (rank - '1'); }

bool IsResult(const char* token) {
  return std::strstr(token, "1-0") || std::strstr(token, "0-1") || std::strstr(token, "1/2-1/2");
}

Move NotValid(const char* token) {
  std::cout << "move " << token << " is not valid" << std::endl;
  return 0;
}

enum FromKind { FROM_SQUARE, FROM_RANK, FROM_FILE };

bool Matches(Move m, FromKind kind, int from, int to, int piece, int promotion) {
  if (To(m) != to || Piece(m) != piece) return false;
  if (promotion && Promotion(m) != promotion) return false;
  if (kind == FROM_SQUARE && from != -1 && From(m) != from) return false;
  if (kind == FROM_RANK && Rank(From(m)) != from) return false;
  if (kind == FROM_FILE && File(From(m)) != from) return false;
  return true;
}

Move Find(const Move* list, FromKind kind, int from, int to, int piece, int promotion) {
  for (const Move* m = list; *m; m++)
    if (Matches(*m, kind, from, to, piece, promotion)) return *m;
  static const char* const what[] = {"Find move : can't find ", "Find move rank : can't find ",
                                     "Find move file : can't find "};
  PrintBoard();
  std::cout << what[kind] << from << std::endl;
  std::cout << to << std::endl;
  std::cout << piece << std::endl;
  PrintMoveList(list);
  std::cout << std::endl;
  return 0;
}

// The promotion a pawn token asks for, read just after its destination
// square: the letter, with or without "=", or the queen when no letter
// follows. 0 for a destination short of the last rank, -1 for "=" followed by
// anything but a promotion letter.
int PromotionOf(const char* after, int to, int wtm) {
  if (Rank(to) != (wtm ? 7 : 0)) return 0;
  bool equals = *after == '=';
  if (equals) after++;
  int piece = PromotionPiece(*after);
  return piece ? piece : equals ? -1 : QUEEN;
}

bool IsLegal(Move m, int wtm) {
  if (Captured(m) == KING) return false;
  MakeMove(m, LEGAL_PLY, wtm);
  bool legal = !Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm);
  UnmakeMove(m, LEGAL_PLY, wtm);
  return legal;
}

// The first legal move of the side, in generation order, that the token's
// reading describes. Only the moves that match are tried on the board; the
// legal moves of the piece type are listed only for the report of a miss.
Move Resolve(int wtm, FromKind kind, int from, int to, int piece, int promotion) {
  Move moves[MAX_MOVES];
  Move* end = GenerateNonCaptures(GenerateCaptures(moves, wtm), wtm);
  SaveState(LEGAL_PLY);
  for (Move* m = moves; m < end; m++)
    if (Matches(*m, kind, from, to, piece, promotion) && IsLegal(*m, wtm)) return *m;
  Move list[MAX_MOVES + 1];
  int n = 0;
  for (Move* m = moves; m < end; m++)
    if (Piece(*m) == piece && IsLegal(*m, wtm)) list[n++] = *m;
  list[n] = 0;
  return Find(list, kind, from, to, piece, promotion);
}

}  // namespace

Move FindMove(const Move* list, int from, int to, int piece, int promotion) {
  return Find(list, FROM_SQUARE, from, to, piece, promotion);
}

Move FindMoveRank(const Move* list, int rank, int to, int piece, int promotion) {
  return Find(list, FROM_RANK, rank, to, piece, promotion);
}

Move FindMoveFile(const Move* list, int file, int to, int piece, int promotion) {
  return Find(list, FROM_FILE, file, to, piece, promotion);
}

Move TestMove(const char* token, int wtm) {
  std::cout << "Test move : [" << token << "]" << std::endl;

  // The first word only, with zeros behind it, so that every look-ahead
  // below stays inside the copy whatever the token's length.
  char s[24] = {0};
  for (int i = 0; i < 16 && token[i] && !IsBlank(token[i]); i++) s[i] = token[i];

  int piece;
  switch (s[0]) {
    case 'K': case 'O': case 'o': piece = KING; break;
    case 'Q': piece = QUEEN; break;
    case 'R': piece = ROOK; break;
    case 'B': piece = BISHOP; break;
    case 'N': piece = KNIGHT; break;
    default:
      if (IsLetter(s[0])) {
        piece = PAWN;
        break;
      }
      if (IsResult(token)) return 0;
      return NotValid(token);
  }

  if (s[0] == 'O' || s[0] == 'o') {
    // Check, mate and annotation marks may follow castling as any other move.
    const int side = CastlingTextSide(s);
    if (!side) return NotValid(token);
    if (pos.chess960) {
      Move m = FindCastling(wtm, side > 0);
      return m ? m : NotValid(token);
    }
    int from = wtm ? E1 : E8;
    return Resolve(wtm, FROM_SQUARE, from, side > 0 ? (wtm ? G1 : G8) : (wtm ? C1 : C8), KING, 0);
  }

  if (piece == PAWN) {
    int to, promotion;
    if (IsDigit(s[1])) {
      to = SquareOf(s[0], s[1]);
      promotion = PromotionOf(s + 2, to, wtm);
      if (promotion < 0) return NotValid(token);
      return Resolve(wtm, FROM_SQUARE, -1, to, PAWN, promotion);
    }
    const char* target = s[1] == 'x' ? s + 2 : s + 1;  // "exd5" or "ed5"
    if (!IsLetter(target[0]) || !IsDigit(target[1])) return NotValid(token);
    to = SquareOf(target[0], target[1]);
    promotion = PromotionOf(target + 2, to, wtm);
    if (promotion < 0) return NotValid(token);
    return Resolve(wtm, FROM_FILE, s[0] - 'a', to, PAWN, promotion);
  }

  const char* t = s + 1;
  if (*t == 'x') t++;
  if (t[1] == 'x') {
    if (!IsLetter(t[2]) || !IsDigit(t[3])) return NotValid(token);
    if (IsDigit(t[0])) return Resolve(wtm, FROM_RANK, t[0] - '1', SquareOf(t[2], t[3]), piece, 0);  // R1xe2
    if (!IsLetter(t[0])) return NotValid(token);
    return Resolve(wtm, FROM_FILE, t[0] - 'a', SquareOf(t[2], t[3]), piece, 0);  // Nbxd7
  }
  if (IsDigit(t[0])) {  // R1e2
    if (!IsLetter(t[1]) || !IsDigit(t[2])) return NotValid(token);
    return Resolve(wtm, FROM_RANK, t[0] - '1', SquareOf(t[1], t[2]), piece, 0);
  }
  if (!IsLetter(t[0])) return NotValid(token);
  if (IsLetter(t[1])) {  // Nbd7
    if (!IsDigit(t[2])) return NotValid(token);
    return Resolve(wtm, FROM_FILE, t[0] - 'a', SquareOf(t[1], t[2]), piece, 0);
  }
  if (!IsDigit(t[1])) return NotValid(token);
  // Both from-file and from-rank, as when a third piece makes it necessary:
  // Ng1f3, Qh4xe1.
  const char* second = t[2] == 'x' ? t + 3 : t + 2;
  if (IsLetter(second[0]) && IsDigit(second[1]))
    return Resolve(wtm, FROM_SQUARE, SquareOf(t[0], t[1]), SquareOf(second[0], second[1]), piece, 0);
  return Resolve(wtm, FROM_SQUARE, -1, SquareOf(t[0], t[1]), piece, 0);  // Nf3, Nxe5
}
