#include "window/engine_environment.hpp"

#include <algorithm>
#include <utility>

#include "support/ascii.hpp"

namespace sanvir {
namespace {

// The most bytes one file name may have (NAME_MAX on Linux file systems, and
// within what NTFS takes in UTF-16 units).
constexpr std::size_t kMaxNameBytes = 255;
// A longer "extension" than this is no extension worth keeping whole.
constexpr std::size_t kMaxExtensionBytes = 32;

// The name's stem and extension: "archive.tar.gz" -> "archive", ".tar.gz"; a
// leading dot starts no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const auto dot = name.find('.', 1);
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// `stem` cut so that stem + tail fits in one file name, never inside a UTF-8
// sequence (unless the stem is no UTF-8 at all).
std::string fit_name(std::string_view stem, std::string_view tail) {
  const std::size_t room = kMaxNameBytes - std::min(tail.size(), kMaxNameBytes - 1);
  if (stem.size() > room) {
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    stem = stem.substr(0, end > 0 ? end : room);
  }
  std::string out(stem);
  out.append(tail.substr(0, kMaxNameBytes - out.size()));
  return out;
}

// A name as it may be written: over-long ones keep a short extension and lose
// the end of their stem.
std::string fitted(std::string_view name) {
  if (name.size() <= kMaxNameBytes) return std::string(name);
  auto [stem, ext] = split_extension(name);
  if (ext.size() > kMaxExtensionBytes) stem = name, ext = {};
  return fit_name(stem, ext);
}

}  // namespace

std::optional<std::string> bcp47_from_locale(std::string_view name) {
  // Drop the codeset and modifier: language[_territory][.codeset][@modifier].
  name = name.substr(0, name.find_first_of(".@"));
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
    std::replace(tag->begin(), tag->end(), '-', '_');
    if (std::find(out.begin(), out.end(), *tag) == out.end()) out.push_back(*tag);
  }
  if (out.empty()) out.emplace_back("en_US");
  return out;
}

std::string safe_download_name(std::string_view suggested) {
  auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  std::erase(name, '\0');
  name = fitted(name);
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

std::string first_free_name(std::string_view name, const std::function<bool(const std::string&)>& exists) {
  std::string candidate(name);
  if (!exists(candidate)) return candidate;
  // "archive.tar.gz" keeps its first dot's extension together; a leading dot is no
  // extension. The number goes before the extension and the stem makes room for it.
  auto [stem, ext] = split_extension(name);
  if (ext.size() > kMaxExtensionBytes) stem = name, ext = {};
  for (unsigned i = 1;; ++i) {
    candidate = fit_name(stem, " (" + std::to_string(i) + ")" + std::string(ext));
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace sanvir
