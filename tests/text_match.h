// Plain matching of the texts the tests read (journal lines, registry values, log
// lines) against a pattern in which '#' stands for a run of digits (all the digits in a
// row, at least one) and '*' for any run of characters (none too); every other
// character stands for itself.
#pragma once
#include <cctype>
#include <string>

namespace texttest {

inline bool LikeFrom(const std::string& text, size_t t, const std::string& pattern, size_t p) {
  for (; p < pattern.size(); ++p) {
    if (pattern[p] == '*') {
      for (size_t from = t; from <= text.size(); ++from)
        if (LikeFrom(text, from, pattern, p + 1)) return true;
      return false;
    }
    if (pattern[p] == '#') {
      if (t >= text.size() || !isdigit((unsigned char)text[t])) return false;
      while (t + 1 < text.size() && isdigit((unsigned char)text[t + 1])) ++t;
    } else if (t >= text.size() || text[t] != pattern[p]) {
      return false;
    }
    ++t;
  }
  return t == text.size();
}

// Whether the whole text matches the pattern.
inline bool Like(const std::string& text, const std::string& pattern) { return LikeFrom(text, 0, pattern, 0); }

}  // namespace texttest
