// What must be ended before the program exits, in a fixed order: the search
// threads stop before the tables they read are torn down, whichever of the
// two was set up first.
#pragma once

enum ExitStage { EXIT_STOP_THREADS, EXIT_CLOSE_TABLES, EXIT_STAGES };

// Runs fn once when the program exits, with the other functions of its stage;
// the stages run in the order of the enum. At most a few functions a stage.
void RunAtExit(ExitStage stage, void (*fn)());

// Runs (and forgets) what is registered, stage by stage. The exit does this
// itself; tests call it.
void RunExitStages();
