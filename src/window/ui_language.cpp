/*
 * Matches the first two letters in either case, then an end or separator, so "arn" gives English.
 */
#include "window/ui_language.hpp"

namespace sanvir {

UiLanguage ui_language(std::string_view tag) {
  const bool arabic = tag.size() >= 2 && (tag[0] | 0x20) == 'a' && (tag[1] | 0x20) == 'r' &&
                      (tag.size() == 2 || tag[2] == '-' || tag[2] == '_');
  return arabic ? UiLanguage::arabic : UiLanguage::english;
}

}  // namespace sanvir
