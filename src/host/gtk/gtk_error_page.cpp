/*
 * Copies the card's template out of the assets once, at construction, then fills it in for the
 * given failure on each showing and loads it with the failed address as both content and base URI.
 */
#include "host/gtk/gtk_error_page.hpp"

#include "assets/asset_store.hpp"

namespace sanvir {
namespace {

constexpr const char* kPageKey = "/unreachable.html";

}  // namespace

GtkErrorPage::GtkErrorPage(const AssetStore* assets) {
  if (assets)
    if (auto page = assets->get(kPageKey)) template_.assign(page->begin(), page->end());
}

bool GtkErrorPage::can_show(FailurePage page, const char* uri) const {
  return page != FailurePage::none && !template_.empty() && uri && *uri;
}

bool GtkErrorPage::show(WebKitWebView* view, FailurePage page, const char* uri) const {
  if (!can_show(page, uri)) return false;
  std::string html = fill_failure_page(template_, page);
  webkit_web_view_load_alternate_html(view, html.c_str(), uri, uri);
  return true;
}

}  // namespace sanvir
