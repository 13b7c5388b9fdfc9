// The find bar's count of matches ("3 of 12") and which match is the current one
// as the user steps through them.
#pragma once

#include <string>

#include "window/ui_language.hpp"

namespace sanvir {

// "3 of 12" / "3 من 12"; with no match, the miss: "No matches" / "لا توجد نتائج".
std::string find_status_text(unsigned current, unsigned total, UiLanguage language);

// The match after (or before) `current` among `total`, counting from 1 and going
// round at either end, as the engine's search does; 0 when there is none.
unsigned step_match(unsigned current, unsigned total, bool forward);

}  // namespace sanvir
