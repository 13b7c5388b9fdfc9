#include "window/download_names.hpp"

#include <algorithm>

#include "support/ascii.hpp"
#include "url/percent.hpp"
#include "url/url.hpp"

namespace sanvir {
namespace {

// A longer tail than this is no extension worth keeping whole.
constexpr std::size_t kMaxExtensionBytes = 32;

// The name's stem and extension. The extension starts at the first dot, so that
// "archive.tar.gz" keeps ".tar.gz" together; where that tail is too long to be an
// extension ("Lesson 1. The conditions of prayer.pdf") it starts at the last dot;
// a leading dot starts none.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const auto first = name.find('.', 1);
  if (first == std::string_view::npos) return {name, {}};
  if (name.size() - first <= kMaxExtensionBytes) return {name.substr(0, first), name.substr(first)};
  const auto last = name.rfind('.');
  if (name.size() - last <= kMaxExtensionBytes) return {name.substr(0, last), name.substr(last)};
  return {name, {}};
}

// `stem` cut so that stem + tail fits in `max_bytes`, never inside a UTF-8
// sequence (unless the stem is no UTF-8 at all).
std::string fit_name(std::string_view stem, std::string_view tail, std::size_t max_bytes) {
  const std::size_t room = max_bytes - std::min(tail.size(), max_bytes - 1);
  if (stem.size() > room) {
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
    stem = stem.substr(0, end > 0 ? end : room);
  }
  std::string out(stem);
  out.append(tail.substr(0, max_bytes - out.size()));
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

std::string safe_download_name(std::string_view suggested, std::size_t max_bytes) {
  auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  std::erase(name, '\0');
  if (name.size() > max_bytes) {
    auto [stem, ext] = split_extension(name);
    name = fit_name(stem, ext, max_bytes);
  }
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

std::string first_free_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                            std::size_t max_bytes) {
  std::string candidate(name);
  if (!taken(candidate)) return candidate;
  // The number goes before the extension and the stem makes room for it.
  auto [stem, ext] = split_extension(name);
  for (unsigned i = 1;; ++i) {
    candidate = fit_name(stem, " (" + std::to_string(i) + ")" + std::string(ext), max_bytes);
    if (!taken(candidate)) return candidate;
  }
}

std::string pdf_viewer_save_name(std::string_view suggested, std::string_view page_mime, std::string_view page_url,
                                 std::string_view page_suggested) {
  std::string kept(suggested);
  if (suggested != kPdfViewerName) return kept;
  const auto semicolon = page_mime.find(';');
  std::string mime(page_mime.substr(0, semicolon));
  while (!mime.empty() && mime.back() == ' ') mime.pop_back();
  if (!ascii_iequals(mime, "application/pdf")) return kept;
  std::string name(page_suggested);
  if (safe_download_name(name) == "download") {
    name.clear();
    if (auto url = url::Url::parse(page_url)) {
      const auto path = url->pathname();
      const auto slash = path.rfind('/');
      url::detail::percent_decode(slash == std::string_view::npos ? path : path.substr(slash + 1), name);
    }
  }
  if (safe_download_name(name) == "download") return kept;
  const auto ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  if (!ascii_iequals(ext, ".pdf")) name += ".pdf";
  return name;
}

DownloadNames::DownloadNames(std::string partial_suffix) : partial_suffix_(std::move(partial_suffix)) {}

bool DownloadNames::holds(std::string_view folder, std::string_view name) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const auto& entry) { return entry.second.first == folder && entry.second.second == name; });
}

DownloadNames::Choice DownloadNames::choose(std::string_view folder, std::string_view suggested,
                                            const std::function<bool(const std::string& name)>& exists) {
  // The engine writes "<name><suffix>" while the download runs: that too must be
  // one file name, and a partial file left there (by another program, or by a run
  // that ended mid-download) is not this download's to replace.
  const std::size_t max_bytes = kMaxFileNameBytes - partial_suffix_.size();
  std::string name = first_free_name(
      safe_download_name(suggested, max_bytes),
      [&](const std::string& n) {
        return holds(folder, n) || exists(n) || (!partial_suffix_.empty() && exists(n + partial_suffix_));
      },
      max_bytes);
  const Ticket ticket = next_++;
  held_.emplace(ticket, std::make_pair(std::string(folder), name));
  return {ticket, std::move(name)};
}

void DownloadNames::release(Ticket ticket) { held_.erase(ticket); }

}  // namespace sanvir
