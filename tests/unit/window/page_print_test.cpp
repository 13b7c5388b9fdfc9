// A page's request to print: only for a person's fresh action, once, one dialog at a time.
#include <gtest/gtest.h>

#include "window/page_print.hpp"

namespace sanvir {
namespace {

using std::chrono::milliseconds;

// Runs page_print_allowed over a table of facts, each row but the first two changing what refuses
// the print: an open dialog, a spent or absent action, or a time out of range.
TEST(PagePrint, Table) {
  struct Case {
    const char* what;
    // The first number must exceed the second: 3 and 2 print, 3 and 3 or 0 and 0 do not. The time
    // limit is inclusive, so kPrintAfterAction itself passes, while a negative time is refused.
    PagePrintFacts facts;
    bool prints;
  } cases[] = {
      {"a Print button's click", {false, 3, 2, milliseconds(20)}, true},
      {"at the edge of the action's time", {false, 3, 2, kPrintAfterAction}, true},
      {"no person has acted yet (a frame printing on load)", {false, 0, 0, milliseconds(0)}, false},
      {"the action already opened a dialog", {false, 3, 3, milliseconds(20)}, false},
      {"the action reached the document before this one", {false, 5, 5, milliseconds(50)}, false},
      {"a timer long after the click", {false, 3, 2, milliseconds(1001)}, false},
      {"a dialog is open", {true, 4, 3, milliseconds(10)}, false},
      {"a clock that went back", {false, 3, 2, milliseconds(-5)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(page_print_allowed(c.facts), c.prints) << c.what;
}

}  // namespace
}  // namespace sanvir
