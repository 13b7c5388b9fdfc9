// The question a close of the window asks while downloads are still running:
// quitting would cancel them.
#pragma once

#include <cstddef>
#include <string>

#include "window/ui_language.hpp"

namespace sanvir {

struct QuitQuestionText {
  std::string message;
  std::string quit;
  std::string keep_waiting;
};

// The question for `running` downloads (at least one), in the window's language.
QuitQuestionText quit_question_text(std::size_t running, UiLanguage language);

}  // namespace sanvir
