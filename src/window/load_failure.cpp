/*
 * Picks the page to show for a failed load, then fills that page's template in one pass. Neither
 * function keeps state, so the caller carries the chosen kind from the first to the second.
 */
#include "window/load_failure.hpp"

#include "url/url.hpp"

namespace sanvir {

FailurePage failure_page_for(LoadFailureCause cause, std::string_view failing_url) {
  if (cause == LoadFailureCause::cancelled || cause == LoadFailureCause::policy) return FailurePage::none;
  auto url = url::Url::parse(failing_url);
  // Text that does not parse gets no page either, and the null check must come before the scheme
  // is read.
  if (!url || (url->scheme() != "https" && url->scheme() != "http")) return FailurePage::none;
  return cause == LoadFailureCause::tls ? FailurePage::insecure : FailurePage::unreachable;
}

std::string fill_failure_page(std::string_view page_template, FailurePage page) {
  constexpr std::string_view marker = "{{kind}}";
  const std::string_view kind = page == FailurePage::insecure  ? "insecure"
                                : page == FailurePage::stopped ? "stopped"
                                                               : "unreachable";
  std::string out;
  out.reserve(page_template.size());
  for (std::size_t at = 0;;) {
    auto next = page_template.find(marker, at);
    // On the last round next is npos, so the count exceeds what is left and substr clamps it to
    // the tail. Text without a marker is thus copied whole.
    out.append(page_template.substr(at, next - at));
    if (next == std::string_view::npos) break;
    out.append(kind);
    at = next + marker.size();
  }
  return out;
}

}  // namespace sanvir
