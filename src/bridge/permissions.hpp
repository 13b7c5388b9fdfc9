// Which page command calls are granted, to which window and origin, and the
// decision the page bridge makes on every call before any command runs.
//
// Full command names are "<group>.<command>": the window shell's groups ("app",
// "event", "image", "menu", "tray", "path", "resources", "webview", "window") and
// each extension's name ("opener") as the group, e.g. "app.version",
// "opener.open_url". Every refusal text carries the full name.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/extension.hpp"

namespace sanvir {

// The bridge's own data-transfer command; it is answered without the grants.
inline constexpr std::string_view kBridgeInternalCommand = "bridge.fetch_payload";

enum class PageOrigin { Local, Remote };

// A granted set of commands, by membership of the full name.
struct CommandSet {
  std::string name;
  std::function<bool(std::string_view full_name)> contains;
};

// The window shell's default set: the application queries, event listening,
// images, menus and tray icons, path utilities, closing page-held resources,
// and the read-only queries of web views and windows (with the developer-tools
// and maximise toggles). Nothing that creates, closes, moves, resizes, shows,
// hides or re-titles a window or web view.
bool in_shell_default_set(std::string_view full_name);
// The opener's default set: open_url and reveal_item_in_dir; open_path is not in it.
bool in_opener_default_set(std::string_view full_name);

struct PagePermissionSet {
 public:
  PagePermissionSet(std::vector<std::string> window_labels, std::string local_scheme, std::string local_host,
                    std::vector<CommandSet> granted, std::map<std::string, ExtensionScope, std::less<>> scopes);

  // Local only when the URL's scheme and host are exactly the local origin's;
  // a host that merely contains the local host name is remote, and so is a URL
  // that does not parse.
  PageOrigin classify(std::string_view page_url) const;

  // Grants exist only for local pages in a window whose label equals one of the
  // set's labels as a whole.
  bool grants(std::string_view full_name, PageOrigin origin, std::string_view window_label) const;

  // nullptr when the set gives the extension no scope.
  const ExtensionScope* extension_scope(std::string_view extension) const;
  const ExtensionScopes& extension_scopes() const noexcept { return scopes_; }

  std::string_view local_scheme() const noexcept { return local_scheme_; }
  std::string_view local_host() const noexcept { return local_host_; }

 private:
  std::vector<std::string> window_labels_;
  std::string local_scheme_;
  std::string local_host_;
  std::vector<CommandSet> granted_;
  std::map<std::string, ExtensionScope, std::less<>> scopes_;
};

struct CallRequest {
  std::string_view key;
  std::string_view full_name;
  std::string_view window_label;
  std::string_view page_url;  // the URL of the document that sent the call
  bool from_main_frame = true;
  // The top frame's current committed document as the host tracks it, when the
  // host reads the sender apart from it. A sender that is not that document (an
  // old page still running while a redirect to the local origin is under way, a
  // page that has since been replaced) is remote.
  std::optional<std::string_view> current_document = std::nullopt;
};

// Whether the page is to be judged as local or remote: local only for the top
// frame's current document when that document is on the local origin.
PageOrigin sender_origin(const PagePermissionSet& set, const CallRequest& call);

// The invoke key is compared in full whatever the first difference, so the time
// taken says nothing about how much of a guess was right. An empty run key
// matches nothing.
bool is_invoke_key(std::string_view candidate, std::string_view run_key) noexcept;

enum class CallVerdictKind {
  Dropped,   // wrong or missing key: no answer at all
  Internal,  // the bridge's own command
  Refused,   // answer with `refusal` as the error
  Run,       // run the command's handler
};

struct CallVerdict {
  CallVerdictKind kind;
  std::string refusal;
};

// has_handler tells whether any registered handler takes the full name.
CallVerdict decide_call(const PagePermissionSet& set, std::string_view invoke_key, const CallRequest& call,
                        const std::function<bool(std::string_view full_name)>& has_handler);

}  // namespace sanvir
