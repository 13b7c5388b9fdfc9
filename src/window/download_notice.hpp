// What the window tells a person when a download ends: the file saved in
// Downloads, with Open and Show in folder, or why it was not; nothing for a
// download the application itself called off.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/ui_language.hpp"

namespace sanvir {

enum class DownloadEnd {
  finished,
  network_failed,      // the connection broke or the server refused
  destination_failed,  // the file could not be written in the folder
  cancelled,           // called off by the application (on quit, or refused): no notice
};

struct DownloadNoticeText {
  std::string message;
  bool saved = false;   // Open and Show in folder are offered
  std::string open;     // the buttons' labels (empty when not saved)
  std::string show;
};

// The most characters of a file name the notice shows; a longer one keeps its
// start and its extension around an ellipsis.
inline constexpr std::size_t kNoticeNameChars = 48;

// `name` as the notice shows it: cut to `max_chars` characters (UTF-8 code points,
// never half of one), the extension kept, and set apart from the sentence around
// it (Unicode first-strong isolate) so that a Latin name in an Arabic sentence,
// or an Arabic one in English, keeps its own direction.
std::string notice_file_name(std::string_view name, std::size_t max_chars = kNoticeNameChars);

// The notice for a download saved as `name` that ended as `end`; none for a
// cancelled one.
std::optional<DownloadNoticeText> download_notice(DownloadEnd end, std::string_view name, UiLanguage language);

}  // namespace sanvir
