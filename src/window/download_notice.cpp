#include "window/download_notice.hpp"

#include <vector>

namespace sanvir {
namespace {

constexpr std::string_view kIsolate = "\u2068";     // FIRST STRONG ISOLATE
constexpr std::string_view kPopIsolate = "\u2069";  // POP DIRECTIONAL ISOLATE
constexpr std::string_view kEllipsis = "\u2026";
// An extension longer than this is part of the name, not kept whole.
constexpr std::size_t kMaxShownExtensionChars = 8;

// Byte offsets where each code point starts (a stray continuation byte counts as one).
std::vector<std::size_t> code_point_starts(std::string_view s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 || starts.empty() || i - starts.back() >= 4)
      starts.push_back(i);
  return starts;
}

// The name without the direction marks a server could put in it to turn the
// sentence around it ("fdp.exe" shown as "exe.pdf"): embeddings, overrides, isolates.
std::string without_direction_controls(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // U+202A..U+202E are E2 80 AA..AE; U+2066..U+2069 are E2 81 A6..A9.
    if (i + 2 < name.size() && static_cast<unsigned char>(name[i]) == 0xE2) {
      const auto b1 = static_cast<unsigned char>(name[i + 1]), b2 = static_cast<unsigned char>(name[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        i += 2;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

}  // namespace

std::string notice_file_name(std::string_view raw, std::size_t max_chars) {
  const std::string name = without_direction_controls(raw);
  const auto starts = code_point_starts(name);
  std::string shown;
  if (starts.size() <= max_chars) {
    shown = name;
  } else {
    // The tail kept whole: the extension when it is short, else a few characters.
    std::size_t tail_chars = 0;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
      std::size_t chars = 0;
      for (auto s : starts) chars += s >= dot;
      if (chars <= kMaxShownExtensionChars + 1) tail_chars = chars;
    }
    if (tail_chars + 2 > max_chars) tail_chars = 0;
    const std::size_t head_chars = max_chars > 0 ? max_chars - 1 - tail_chars : 0;
    shown = name.substr(0, starts[head_chars]);
    shown += kEllipsis;
    if (tail_chars) shown += name.substr(starts[starts.size() - tail_chars]);
  }
  return std::string(kIsolate) + shown + std::string(kPopIsolate);
}

std::optional<DownloadNoticeText> download_notice(DownloadEnd end, std::string_view name, UiLanguage language) {
  const bool ar = language == UiLanguage::arabic;
  const std::string shown = notice_file_name(name);
  DownloadNoticeText text;
  switch (end) {
    case DownloadEnd::cancelled:
      return std::nullopt;
    case DownloadEnd::finished:
      text.saved = true;
      text.message = ar ? "حُفظ " + shown + " في التنزيلات" : "Saved " + shown + " in Downloads";
      text.open = ar ? "فتح" : "Open";
      text.show = ar ? "إظهار في المجلد" : "Show in folder";
      return text;
    case DownloadEnd::network_failed:
      text.message = ar ? "تعذّر تنزيل " + shown + ": انقطع الاتصال أو رفضه الخادم"
                        : "Could not download " + shown + ": the connection was lost or the server refused it";
      return text;
    case DownloadEnd::destination_failed:
      text.message = ar ? "تعذّر حفظ " + shown + ": لا يمكن الكتابة في التنزيلات"
                        : "Could not save " + shown + ": it cannot be written in Downloads";
      return text;
  }
  return std::nullopt;
}

}  // namespace sanvir
