/*
 * Holds the settings' storage; all start at 0 except the network switch.
 */
#include "core/settings.h"

int use_books;
int epd_mode;
int analyze_mode;
int position_edited;
int classic_search;
int use_network = 1;
