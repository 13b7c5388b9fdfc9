/*
 * Filters the title byte by byte, then trims, shortens and falls back to a fixed stem, in that
 * order, so the fallback also catches titles trimmed to nothing.
 */
#include "window/print_file_name.hpp"

namespace sanvir {
namespace {

constexpr std::size_t kMaxStemBytes = 120;

bool unsafe(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return true;
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

std::string trim(std::string s) {
  auto keep = [](char c) { return c != ' ' && c != '.'; };
  std::size_t b = 0, e = s.size();
  while (b < e && !keep(s[b])) ++b;
  while (e > b && !keep(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string print_file_name(std::string_view title) {
  std::string stem;
  // Unsigned, so that bytes of UTF-8 characters (0x80 and up) do not compare below 0x20 and turn
  // into spaces.
  for (unsigned char c : title) {
    char out = unsafe(c) ? ' ' : static_cast<char>(c);
    if (out == ' ' && (stem.empty() || stem.back() == ' ')) continue;
    stem += out;
  }
  stem = trim(std::move(stem));
  if (stem.size() > kMaxStemBytes) {
    std::size_t cut = kMaxStemBytes;
    // Back to the start of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    // The cut may leave a space or dot at the end, so the stem is trimmed again.
    stem = trim(stem.substr(0, cut));
  }
  if (stem.empty()) stem = "Sanvir";
  return stem + ".pdf";
}

}  // namespace sanvir
