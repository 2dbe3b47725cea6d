#include "book/book_builder.h"

#include <iostream>

void BuildBook(const char*, const char*, const char*) {
  std::cout << "Book building is not available yet" << std::endl;
}
