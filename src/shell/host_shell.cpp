/*
 * Owns the windows in a map by label and ends the host's loop when a closing leaves that map
 * empty. A host calls keep() before run_setup(), because the set-up step and the context come from
 * there; windows enter through create_window() and leave through window_destroyed().
 */
#include "shell/host_shell.hpp"

#include <utility>

namespace sanvir {

HostShell::HostShell(std::shared_ptr<ExternalOpener> opener) : opener_(std::move(opener)) {}

// The windows go first, while the rest of the shell they use still exists.
HostShell::~HostShell() { windows_.clear(); }

void HostShell::keep(AppBuilder builder, std::shared_ptr<const AppContext> context) {
  builder_ = std::move(builder);
  context_ = std::move(context);
}

bool HostShell::run_setup() {
  App app{*this, hooks_opener(), context_};
  if (run_setup_step(builder_.setup, app)) return true;
  windows_.clear();
  return false;
}

Result<void> HostShell::create_window(const MainWindowSpec& spec) {
  if (windows_.contains(spec.label)) return fail("a window with label `" + spec.label + "` already exists");
  auto window = make_window(spec);
  if (!window) return std::unexpected(window.error());
  if (!*window) {
    // Nothing was added to the map, so window_destroyed() would not find this label; the check for
    // an empty map has to be made here.
    last_window_closed();
    return {};
  }
  windows_.emplace(spec.label, std::move(*window));
  return {};
}

HostWindow* HostShell::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void HostShell::window_destroyed(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // Leaves the map before it is released, so a host that defers the freeing can no longer find it
  // by label.
  std::unique_ptr<HostWindow> gone = std::move(it->second);
  windows_.erase(it);
  release_window(std::move(gone));
  last_window_closed();
}

void HostShell::last_window_closed() {
  if (windows_.empty() && running_) end_loop();
}

}  // namespace sanvir
