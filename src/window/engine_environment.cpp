#include "window/engine_environment.hpp"

#include <algorithm>

namespace sanvir {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }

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
    if (!is_alpha(c)) return std::nullopt;
    out += static_cast<char>(c | 0x20);
  }
  if (sep != std::string_view::npos) {
    std::string_view region = name.substr(sep + 1);
    if (region.empty() || region.size() > 8) return std::nullopt;
    out += '-';
    for (char c : region) {
      if (!is_alnum(c)) return std::nullopt;
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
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
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

std::string first_free_name(std::string_view name, const std::function<bool(const std::string&)>& exists) {
  std::string candidate(name);
  if (!exists(candidate)) return candidate;
  // "archive.tar.gz" keeps its first dot's extension together; a leading dot is no extension.
  auto dot = name.find('.', 1);
  std::string_view stem = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  for (unsigned i = 1;; ++i) {
    candidate = std::string(stem) + " (" + std::to_string(i) + ")" + std::string(ext);
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace sanvir
