// Building the opening book files from the temporary book file.
#pragma once

void BuildBook(const char* temp_name, const char* book_name, const char* index_name);
