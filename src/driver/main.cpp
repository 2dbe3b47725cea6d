/*
 * Passes the command line to QuelmMain and returns its result.
 */
#include "driver/entry.h"

int main(int argc, char** argv) { return QuelmMain(argc, argv); }
