#include "core/settings.h"

int search_depth;
int search_time;
int use_books;
int epd_mode;
int analyze_mode;
int position_edited;
int classic_search;
