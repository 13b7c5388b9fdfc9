/*
 * Stateless judgements over values the engine reports. Origins are compared through
 * url::same_origin_tuple, while requests and schemes are matched as plain text.
 */
#include "window/navigation_facts.hpp"

#include "url/origin_tuple.hpp"

namespace sanvir {

bool is_main_frame_document(const DocumentRequestFacts& request) noexcept {
  if (request.fetch_dest) return *request.fetch_dest == "document";
  // Without this, an empty request URI would equal an empty page URI and pass as the main
  // document.
  if (request.page_uri.empty()) return false;
  return request.uri == request.page_uri ||
         (!request.redirected_from.empty() && request.redirected_from == request.page_uri);
}

bool is_new_tab_click(const ClickFacts& click) noexcept {
  return click.link_clicked && (click.mouse_button == 2 || click.ctrl || click.shift);
}

JudgedIn where_judged(std::string_view scheme, bool user_action) noexcept {
  if (scheme == "http" || scheme == "https") return JudgedIn::WebProcess;
  // A clicked mailto link falls through to the UI process; the same link without a click stays in
  // the web process.
  if (!user_action && (scheme == "mailto" || scheme == "tel")) return JudgedIn::WebProcess;
  return JudgedIn::UiProcess;
}

bool frame_speaks_as_top(std::string_view frame_document, std::string_view frame_origin,
                         std::string_view top_document) noexcept {
  if (frame_origin != "null") return false;
  if (frame_document.empty() || frame_document.starts_with("about:")) return true;
  constexpr std::string_view blob = "blob:";
  if (frame_document.starts_with(blob)) frame_document.remove_prefix(blob.size());
  return url::same_origin_tuple(frame_document, top_document);
}

bool new_window_from_main_frame(std::optional<std::string_view> referrer, std::string_view top_document,
                                std::optional<LocalOrigin> own) noexcept {
  // An empty referrer counts as absent. With one present, the local origin plays no part and the
  // comparison below decides.
  if ((!referrer || referrer->empty()) && own) return url::same_origin_tuple(top_document, origin_text(*own) + "/");
  return referrer && !referrer->empty() && !top_document.empty() && url::same_origin_tuple(*referrer, top_document);
}

}  // namespace sanvir
