// The find bar's count and stepping.
#include <gtest/gtest.h>

#include <string>

#include "window/find_status.hpp"

namespace sanvir {
namespace {

TEST(FindStatus, CountAndMissInBothLanguages) {
  EXPECT_EQ(find_status_text(3, 12, UiLanguage::english), "3 of 12");
  EXPECT_EQ(find_status_text(1, 1, UiLanguage::english), "1 of 1");
  // A total of zero gives words instead of "0 of 0".
  EXPECT_EQ(find_status_text(0, 0, UiLanguage::english), "No matches");
  EXPECT_EQ(find_status_text(3, 12, UiLanguage::arabic), "3 من 12");
  EXPECT_EQ(find_status_text(0, 0, UiLanguage::arabic), "لا توجد نتائج");
}

// Matches count from 1, and a current of 0 means none is selected yet: forward then gives 1 and
// backward the last, 3 of 3. A current beyond the total, 5 of 3, wraps forward to 1, and a total
// of zero gives 0 whatever the current was.
TEST(FindStatus, SteppingGoesRoundAtBothEnds) {
  struct Case {
    unsigned current, total;
    bool forward;
    unsigned next;
  } cases[] = {
      {1, 3, true, 2}, {3, 3, true, 1}, {1, 3, false, 3}, {2, 3, false, 1}, {1, 1, true, 1},
      {0, 3, true, 1}, {0, 3, false, 3}, {5, 3, true, 1},  {2, 0, true, 0},  {0, 0, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(step_match(c.current, c.total, c.forward), c.next)
        << c.current << "/" << c.total << (c.forward ? " next" : " previous");
}

}  // namespace
}  // namespace sanvir
