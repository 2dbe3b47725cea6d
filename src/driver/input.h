// Input queue and polling: lines from the GUI or the console, read without
// blocking, also while the engine searches.
#pragma once

// Flags shared with the command interpreter and the search driver.
extern int thinking;
extern int pondering;
extern int analyze_mode;
extern int force_mode;

// Reads what is waiting on standard input without blocking and queues each
// completed line. Does nothing unless the xboard main loop is running.
void PollInput();
