// The small judgements a host makes about what the engine reports, as plain
// functions over what the engine says, so each is one table away from a test:
// which request is the main frame's document, what is a new-tab click, which
// process judges which target, and which frame asked for a new window.
#pragma once

#include <optional>
#include <string_view>

#include "shell/local_origin.hpp"

namespace sanvir {

// A request the web process is about to send, as a frame loader reports it.
struct DocumentRequestFacts {
  std::optional<std::string_view> fetch_dest;  // Sec-Fetch-Dest, absent on plain http (no fetch metadata)
  std::string_view uri;
  std::string_view redirected_from;  // the redirect response's URI; "" on a first hop
  std::string_view page_uri;         // the page's current (provisional) URI
};

// "document" is the main frame's document. Without fetch metadata the main frame's
// document request is the one for the page's own (provisional) URI, or the next
// hop of a redirect from it; everything else (frames, images, fetches) is not.
bool is_main_frame_document(const DocumentRequestFacts& request) noexcept;

// A link click in the window that asks for a new tab: the middle button, or Ctrl
// or Shift held.
struct ClickFacts {
  bool link_clicked = false;
  unsigned mouse_button = 0;  // 1 left, 2 middle, 3 right; 0 no mouse
  bool ctrl = false;
  bool shift = false;
};
bool is_new_tab_click(const ClickFacts& click) noexcept;

// Where a main-window navigation target is judged. Web requests are judged in
// the web process just before they are sent, where the main frame is told from
// sub-frames and no request of a refused target leaves. So are mail and
// telephone links that no person clicked: there only the main frame's are
// handed off, a frame's end in the frame. Everything else never makes a request
// and is judged by the UI process as the engine asks.
enum class JudgedIn { WebProcess, UiProcess };
JudgedIn where_judged(std::string_view scheme, bool user_action) noexcept;

// Whether a new-window request came from the top document. The engine's API
// does not name the frame that asked; the Referer it sets is computed from the
// asking document, which may drop or shorten it but never make it name another
// origin. So a referrer of the top document's origin is the top document (or a
// frame of the same site); a request without one cannot be told apart and counts
// as a sub-frame's: a page that strips its referrer loses only what a script
// without a person's action could start anyway. The one top document that never
// sends a referrer is the application's own local page (`own`, where the host
// serves one), which holds nothing but the built-in assets: without a referrer,
// its requests are its own.
bool new_window_from_main_frame(std::optional<std::string_view> referrer, std::string_view top_document,
                                std::optional<LocalOrigin> own = std::nullopt) noexcept;

// Whether a sub-frame's document poses as the top document: it is sandboxed (its
// origin is opaque, "null"), yet the Referer it sends names the top document's
// origin, as a document at the top's own origin, an about: document (srcdoc,
// blank: its referrer is its parent's) or a blob: document the top's origin made
// sends. While the top document has such a frame, a referrer of its origin
// proves nothing, and its new-window requests count as a sub-frame's. A frame of
// the top's origin that is not sandboxed is the top's own: it may call the top's
// window.open() itself.
bool frame_speaks_as_top(std::string_view frame_document, std::string_view frame_origin,
                         std::string_view top_document) noexcept;

}  // namespace sanvir
