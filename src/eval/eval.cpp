#include "eval/eval.h"

int lazy_margin = 2000;
