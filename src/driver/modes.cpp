// Modes not built yet: each says so and returns.
#include "driver/modes.h"

#include <iostream>

void RunBuildBook() { std::cout << "Book building is not available yet" << std::endl; }
void RunConvertPgn() { std::cout << "PGN conversion is not available yet" << std::endl; }
void RunInitTB() { std::cout << "Initialized tablebases : 0" << std::endl; }
void RunAnalyseEpd() { std::cout << "EPD analysis is not available yet" << std::endl; }
