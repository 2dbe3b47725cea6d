# Mean search depth and time a move of each player in the PGN files of a
# match, read from the engines' move comments "{+0.25/12 0.48s}" (score /
# depth, time used); moves without such a comment (the opening's) are not
# counted. Reports all moves and, apart, the moves up to move 40.
#
#   awk -f bench/pgn_move_stats.awk match.pgn
#
# One line per player: moves counted, mean depth, mean seconds a move.

function flush_game(   text, tok, side, n, num, white_to_move, player, d, t, c) {
  if (movetext == "") return
  text = movetext
  gsub(/\{/, " { ", text)
  gsub(/\}/, " } ", text)
  n = split(text, tok, /[ \t\r\n]+/)
  white_to_move = !black_starts
  num = first_number
  last_player = ""
  for (i = 1; i <= n; i++) {
    if (tok[i] == "") continue
    if (tok[i] == "{") {
      c = ""
      for (i++; i <= n && tok[i] != "}"; i++) c = c " " tok[i]
      if (last_player != "" && match(c, /\/[0-9]+ [0-9.]+s/)) {
        split(substr(c, RSTART + 1, RLENGTH - 2), f, " ")
        d = f[1] + 0
        t = f[2] + 0
        add(last_player, d, t, last_number <= 40)
      }
      last_player = ""
      continue
    }
    if (tok[i] ~ /^[0-9]+\.+$/) { num = tok[i] + 0; continue }
    if (tok[i] ~ /^[0-9]+\.+[^.0-9]/) { num = tok[i] + 0; sub(/^[0-9]+\.+/, "", tok[i]) }
    if (tok[i] ~ /^(1-0|0-1|1\/2-1\/2|\*)$/ || tok[i] ~ /^\$/) continue
    # a move
    last_player = white_to_move ? white : black
    last_number = num
    if (!white_to_move) num++
    white_to_move = !white_to_move
  }
  movetext = ""
}

function add(p, d, t, early) {
  moves[p]++; depth[p] += d; secs[p] += t
  if (early) { emoves[p]++; edepth[p] += d; esecs[p] += t }
}

/^\[/ {
  if (in_moves) { flush_game(); in_moves = 0; black_starts = 0; first_number = 1 }
  if ($0 ~ /^\[White "/) { white = $0; sub(/^\[White "/, "", white); sub(/"\]$/, "", white) }
  if ($0 ~ /^\[Black "/) { black = $0; sub(/^\[Black "/, "", black); sub(/"\]$/, "", black) }
  if ($0 ~ /^\[FEN "/) {
    split($0, fen, " ")
    black_starts = fen[3] == "b"
    first_number = fen[7] + 0
    if (first_number < 1) first_number = 1
  }
  next
}
BEGIN { first_number = 1 }
NF > 0 { in_moves = 1; movetext = movetext " " $0 }
END {
  flush_game()
  for (p in moves)
    printf "%s: %d moves, mean depth %.1f, %.3f s a move; moves 1-40: %d moves, mean depth %.1f, %.3f s a move\n",
      p, moves[p], depth[p] / moves[p], secs[p] / moves[p],
      emoves[p], emoves[p] ? edepth[p] / emoves[p] : 0, emoves[p] ? esecs[p] / emoves[p] : 0
}
