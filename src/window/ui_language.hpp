// The language the window's own texts (questions, the find bar) are shown in.
#pragma once

#include <string_view>

namespace sanvir {

enum class UiLanguage { arabic, english };

// Arabic for a user whose preferred language tag is Arabic ("ar", "ar-SA"), English otherwise.
UiLanguage ui_language(std::string_view language_tag);

}  // namespace sanvir
