// Modes not built yet: each says so and returns.
#include "driver/modes.h"

#include <cstdlib>
#include <iostream>
#include <string>

void RunBuildBook() { std::cout << "Book building is not available yet" << std::endl; }
void RunConvertPgn() { std::cout << "PGN conversion is not available yet" << std::endl; }
void RunInitTB() { std::cout << "Initialized tablebases : 0" << std::endl; }
void RunAnalyseEpd() { std::cout << "EPD analysis is not available yet" << std::endl; }

void RunXboard() {
  std::cout << "Quelm" << std::endl;
  std::cout << "Version 1.068" << std::endl;
  std::string line;
  while (std::getline(std::cin, line))
    if (line == "quit") break;
  std::exit(0);
}
