#include "search/search.h"

Move current_line[MAX_LINE];
