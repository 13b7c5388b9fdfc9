// The engine environment's portable pieces: the browser arguments, the
// language tag handed to the engine, and the names downloads are saved under.
#pragma once

#include <functional>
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

// The file name a download is saved under: the suggested name cut to its last path
// component (so a server cannot step out of the folder) and to the 255 bytes a
// file name may have (a short extension kept); a name that is empty or only dots
// becomes "download".
std::string safe_download_name(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that `exists` says is
// free; the stem is shortened where the number would make the name too long.
std::string first_free_name(std::string_view name, const std::function<bool(const std::string&)>& exists);

}  // namespace sanvir
