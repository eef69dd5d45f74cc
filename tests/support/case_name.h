// Readable, stable names for parameterised cases: the test name and the value ctest shows
// come from what the case's PrintTo prints, never from a dump of its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "common/visible_text.h"  // printable(), for the cases' PrintTo

namespace rv::test {

// What PrintTo prints as a test name (letters, digits and '_' only): letters and digits as
// they are, the signs that tell commands apart spelled out ("S7?" is S7_query, "S7" is S7),
// every run of other characters one '_'.
inline std::string case_name(const std::string& printed) {
  static constexpr std::pair<char, const char*> kSpelled[] = {
      {'&', "amp"}, {'?', "query"}, {'=', "eq"},   {'+', "plus"}, {'\\', "bs"},
      {'%', "pct"}, {'@', "at"},    {';', "semi"}, {'#', "hash"}, {'*', "star"}};
  std::string name;
  auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (unsigned char c : printed) {
    if (std::isalnum(c)) {
      name += static_cast<char>(c);
      continue;
    }
    separate();
    for (const auto& [sign, word] : kSpelled) {
      if (c == static_cast<unsigned char>(sign)) {
        name += word;
        separate();
      }
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct PrintedName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return case_name(::testing::PrintToString(info.param));
  }
};

}  // namespace rv::test
