#include "core/exit_order.h"

#include <cstdlib>

#include "core/assert.h"

namespace {

constexpr int PER_STAGE = 4;
void (*registered[EXIT_STAGES][PER_STAGE])();
int counts[EXIT_STAGES];
bool handler_set = false;

}  // namespace

void RunAtExit(ExitStage stage, void (*fn)()) {
  QUELM_ASSERT(stage >= 0 && stage < EXIT_STAGES && counts[stage] < PER_STAGE);
  for (int i = 0; i < counts[stage]; i++)
    if (registered[stage][i] == fn) return;
  registered[stage][counts[stage]++] = fn;
  // Registered at the first use, during the run: it then runs before the
  // objects built at start-up are destroyed.
  if (!handler_set) std::atexit(RunExitStages);
  handler_set = true;
}

void RunExitStages() {
  for (int s = 0; s < EXIT_STAGES; s++) {
    for (int i = 0; i < counts[s]; i++) registered[s][i]();
    counts[s] = 0;
  }
}
