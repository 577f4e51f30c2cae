// The words the program reads (the command word and two arguments) must
// fit its 255-byte texts: a file name cut to fit could name another,
// existing file. A word's length is its bytes in UTF-8, the core's form,
// so a name of 96 Chinese characters is 278 bytes long.
#pragma once

#include <string>
#include <vector>

constexpr int kWordsRead = 3;
constexpr size_t kLongestWord = 255;

// The number (from 1) of the first word read that does not fit; 0 when all
// do. `words` are those after the program's name.
int OverlongWord(const std::vector<std::string>& words);
// The line for standard error about word `n` of `words`: what was counted.
std::string OverlongWordLine(const std::vector<std::string>& words, int n);
