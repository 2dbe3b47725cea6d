// Move ordering: history, killers, counter moves and exchange evaluation.
#pragma once

void ClearHistory();
