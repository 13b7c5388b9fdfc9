// The engine environment's portable pieces: the browser arguments, the
// language tag handed to the engine and the spell checker's languages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sanvir {

inline constexpr std::string_view kBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
    " --autoplay-policy=no-user-gesture-required";

// "ar_SA.UTF-8" -> "ar-SA", "de_DE@euro" -> "de-DE", "fr" -> "fr". The C and POSIX
// locales name no language: nullopt.
std::optional<std::string> bcp47_from_locale(std::string_view locale_name);

// The first usable entry of the user's locale names, or "en-US".
std::string preferred_language(const std::vector<std::string>& locale_names);

// The dictionaries to check spelling with, in the user's order: the languages of
// the locale names as the spell checker names them ("ar_SA.UTF-8" -> "ar_SA",
// then "ar"), each once; "en_US" when none names a language.
std::vector<std::string> spell_checking_languages(const std::vector<std::string>& locale_names);

}  // namespace sanvir
