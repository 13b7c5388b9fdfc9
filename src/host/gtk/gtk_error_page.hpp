// The cards of the main web view: the built-in page shown in place of a page
// that could not be reached, had no secure connection, or whose engine process
// stopped. A card is loaded as the engine's alternate content for the page's
// own address, so the address stays the page's: the card's button and F5 load
// it again.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "window/load_failure.hpp"

namespace sanvir {

class AssetStore;

class GtkErrorPage {
 public:
  explicit GtkErrorPage(const AssetStore* assets);
  GtkErrorPage(const GtkErrorPage&) = delete;
  GtkErrorPage& operator=(const GtkErrorPage&) = delete;

  // Whether there is a card to show for `page` in place of `uri`.
  bool can_show(FailurePage page, const char* uri) const;
  // Starts loading the card in `view`; false when there is none to show.
  bool show(WebKitWebView* view, FailurePage page, const char* uri) const;

 private:
  std::string template_;  // empty when the build's front end has no such page
};

}  // namespace sanvir
