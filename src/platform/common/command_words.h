// The words the program reads (the command word and two arguments) must
// fit its 255-character texts: a file name cut to fit could name another,
// existing file.
#pragma once

#include <string>
#include <vector>

constexpr int kWordsRead = 3;
constexpr size_t kLongestWord = 255;

// The number (from 1) of the first word read that does not fit; 0 when all
// do. `words` are those after the program's name.
int OverlongWord(const std::vector<std::string>& words);
