// Settings read by the search and written by the program's modes: the
// command-line options and the xboard interpreter set them.
#pragma once

// 1 when the opening books are consulted before searching.
extern int use_books;
// 1 when the analysis report gets one EPD result line per position.
extern int epd_mode;
// 1 while the interpreter analyses: the search then never stops on its own.
extern int analyze_mode;
// 1 for the classic search: no reductions or pruning beyond the null move,
// node for node the search before the selective one (its bench signature).
extern int classic_search;
// 1 when the evaluation network scores positions outside the classic search;
// 0 for the tuned hand-written evaluation.
extern int use_network;
// 1 when the position came from edit mode or "setboard": the master opening
// book, which follows games from the initial position, is not consulted.
extern int position_edited;
