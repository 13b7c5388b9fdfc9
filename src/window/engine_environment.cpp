/*
 * Turns locale names into language tags: one function converts a single name, and the two list
 * functions call it in order, skip what it rejects and fall back to US English.
 */
#include "window/engine_environment.hpp"

#include <algorithm>

#include "support/ascii.hpp"

namespace sanvir {

std::optional<std::string> bcp47_from_locale(std::string_view name) {
  // Drop the codeset and modifier: language[_territory][.codeset][@modifier].
  name = name.substr(0, name.find_first_of(".@"));
  // The codeset is already cut, so "C.UTF-8" is rejected here too.
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  auto sep = name.find_first_of("_-");
  std::string_view lang = name.substr(0, sep);
  if (lang.size() < 2 || lang.size() > 3) return std::nullopt;
  std::string out;
  for (char c : lang) {
    if (!is_ascii_alpha(c)) return std::nullopt;
    out += ascii_lower(c);
  }
  if (sep != std::string_view::npos) {
    // Everything after the first separator is the region, so "zh_Hant_TW" yields nullopt: the '_'
    // in "Hant_TW" is not alphanumeric.
    std::string_view region = name.substr(sep + 1);
    if (region.empty() || region.size() > 8) return std::nullopt;
    out += '-';
    for (char c : region) {
      if (!is_ascii_alnum(c)) return std::nullopt;
      out += ascii_upper(c);
    }
  }
  return out;
}

std::string preferred_language(const std::vector<std::string>& locale_names) {
  for (const auto& n : locale_names)
    if (auto tag = bcp47_from_locale(n)) return *tag;
  return "en-US";
}

std::vector<std::string> spell_checking_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> out;
  for (const auto& n : locale_names) {
    auto tag = bcp47_from_locale(n);
    if (!tag) continue;
    // Converting before the duplicate test lists "en_US.UTF-8" and "en-US" once, as "en_US".
    std::replace(tag->begin(), tag->end(), '-', '_');
    if (std::find(out.begin(), out.end(), *tag) == out.end()) out.push_back(*tag);
  }
  if (out.empty()) out.emplace_back("en_US");
  return out;
}

}  // namespace sanvir
