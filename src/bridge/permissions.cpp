/*
 * Decides whether a page's command call is dropped, answered internally, refused or run; no
 * command runs here. decide_call checks the key first, then works out the sender's origin, singles
 * out the internal command, and asks the permission set and lastly has_handler. The set grants a
 * name only when the origin is local, the window label is listed and at least one CommandSet
 * contains it. The two default-set functions have the signature that CommandSet::contains takes.
 */
#include "bridge/permissions.hpp"

#include "url/origin_tuple.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "url/url.hpp"

namespace sanvir {
namespace {

struct ShellGroup {
  std::string_view group;
  std::vector<std::string_view> commands;
};

// Only a few of these have handlers (see shell_commands in the page bridge); the
// rest are granted names that answer "not found".
const std::array<ShellGroup, 9>& shell_default_groups() {
  // Built on the first call and then shared. The array size must match the number of groups: a
  // slot left over would be a group with an empty name and no commands.
  static const std::array<ShellGroup, 9> groups{{
      {"app", {"name", "version", "identifier", "shell_version", "supports_multiple_windows", "register_listener",
               "remove_listener"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                "set_enabled", "set_accelerator", "is_checked", "set_checked", "set_icon", "set_as_windows_menu",
                "set_as_help_menu"}},
      {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                "is_absolute"}},
      {"resources", {"close"}},
      {"webview", {"get_all", "position", "size", "toggle_devtools"}},
      {"window", {"get_all", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
                  "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
                  "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
                  "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
                  "cursor_position", "theme", "is_always_on_top", "toggle_maximize"}},
  }};
  return groups;
}

// Splits at the first dot, so "a.b.c" gives "a" and "b.c". A name without a dot gives two empty
// views, which match no group in the table.
std::pair<std::string_view, std::string_view> split_full_name(std::string_view full_name) {
  const auto dot = full_name.find('.');
  if (dot == std::string_view::npos) return {{}, {}};
  return {full_name.substr(0, dot), full_name.substr(dot + 1)};
}

}  // namespace

bool is_invoke_key(std::string_view candidate, std::string_view run_key) noexcept {
  if (run_key.empty() || candidate.size() != run_key.size()) return false;
  // OR keeps every bit in which a pair of bytes differs, so diff ends at 0 only when all bytes
  // matched. The length check above keeps both indexes in range.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < run_key.size(); ++i)
    diff |= static_cast<unsigned char>(candidate[i] ^ run_key[i]);
  return diff == 0;
}

PageOrigin sender_origin(const PagePermissionSet& set, const CallRequest& call) {
  // A sub-frame may hold any document, cross-origin ones included: never local.
  if (!call.from_main_frame) return PageOrigin::Remote;
  // Without a tracked document this check is skipped and page_url alone decides. With one, a
  // sender from another origin is remote even if its own URL would classify as local.
  if (call.current_document && !url::same_origin_tuple(call.page_url, *call.current_document)) return PageOrigin::Remote;
  return set.classify(call.page_url);
}

bool in_shell_default_set(std::string_view full_name) {
  const auto [group, command] = split_full_name(full_name);
  for (const ShellGroup& g : shell_default_groups()) {
    if (g.group != group) continue;
    // The first group with this name settles the answer, so a second entry for the same group
    // would not be consulted.
    return std::find(g.commands.begin(), g.commands.end(), command) != g.commands.end();
  }
  return false;
}

bool in_opener_default_set(std::string_view full_name) {
  return full_name == "opener.open_url" || full_name == "opener.reveal_item_in_dir";
}

PagePermissionSet::PagePermissionSet(std::vector<std::string> window_labels, std::string local_scheme,
                                     std::string local_host, std::vector<CommandSet> granted,
                                     std::map<std::string, ExtensionScope, std::less<>> scopes)
    : window_labels_(std::move(window_labels)),
      local_scheme_(std::move(local_scheme)),
      local_host_(std::move(local_host)),
      granted_(std::move(granted)),
      scopes_(std::move(scopes)) {}

PageOrigin PagePermissionSet::classify(std::string_view page_url) const {
  const auto url = url::Url::parse(page_url);
  if (!url || !url->has_host()) return PageOrigin::Remote;
  // The whole origin: a document on another port of the same host (any local
  // server could listen there) is not the application's own.
  const bool local = url->scheme() == local_scheme_ && url->hostname() == local_host_ && url->port().empty();
  // A page on the local scheme and host but on port 8080 has a non-empty port and comes out
  // Remote.
  return local ? PageOrigin::Local : PageOrigin::Remote;
}

bool PagePermissionSet::grants(std::string_view full_name, PageOrigin origin, std::string_view window_label) const {
  if (origin != PageOrigin::Local) return false;
  if (std::find(window_labels_.begin(), window_labels_.end(), window_label) == window_labels_.end()) return false;
  // A CommandSet with an empty contains grants nothing; it is passed over because calling an empty
  // std::function throws.
  return std::any_of(granted_.begin(), granted_.end(),
                     [&](const CommandSet& set) { return set.contains && set.contains(full_name); });
}

const ExtensionScope* PagePermissionSet::extension_scope(std::string_view extension) const {
  const auto it = scopes_.find(extension);
  // The pointer leads into the set's own map, so it must not outlive the set.
  return it == scopes_.end() ? nullptr : &it->second;
}

CallVerdict decide_call(const PagePermissionSet& set, std::string_view invoke_key, const CallRequest& call,
                        const std::function<bool(std::string_view)>& has_handler) {
  if (!is_invoke_key(call.key, invoke_key)) return {CallVerdictKind::Dropped, {}};
  const PageOrigin origin = sender_origin(set, call);
  // This comes before the grants, so a remote page with the right key gets this verdict too.
  if (call.full_name == kBridgeInternalCommand) return {CallVerdictKind::Internal, {}};
  if (!set.grants(call.full_name, origin, call.window_label))
    return {CallVerdictKind::Refused, "Command " + std::string(call.full_name) + " not allowed by ACL"};
  // Asked only after the grants, so a caller without a grant gets the ACL refusal whether or not a
  // handler exists.
  if (!has_handler || !has_handler(call.full_name))
    return {CallVerdictKind::Refused, "Command " + std::string(call.full_name) + " not found"};
  return {CallVerdictKind::Run, {}};
}

}  // namespace sanvir
