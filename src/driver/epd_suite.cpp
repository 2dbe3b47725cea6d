#include "driver/epd_suite.h"

#include <iostream>

void AnalyseEpd(const char*, const char*, int, int, const char*) {
  std::cout << "EPD analysis is not available yet" << std::endl;
}
