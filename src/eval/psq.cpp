#include "eval/psq.h"

void PrepareEval() {}
