#include "search/order.h"

void ClearHistory() {}
