#include "host/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>
#include <utility>

#include "bridge/shell_bridge.hpp"
#include "shell/default_icon.hpp"
#include "host/gtk/gtk_engine.hpp"
#include "host/gtk/gtk_main_window.hpp"
#include "host/gtk/gtk_opener.hpp"
#include "host/gtk/gtk_sandbox.hpp"
#include "host/gtk/gtk_single_instance.hpp"
#include "host/gtk/gtk_x11.hpp"
#include "support/trace.hpp"

namespace sanvir {
namespace {

// The session is ending (SIGTERM, or SIGHUP when the terminal or log-in goes): end
// at once with status 0, without waiting for windows to close.
gboolean on_session_end(gpointer) {
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

GtkShell::GtkShell() : HostShell(std::make_shared<GtkOpener>()) {}
// The windows go before the bridge their pages call into.
GtkShell::~GtkShell() {
  close_all_windows();
  if (engine_) g_object_unref(engine_);
  instance_.reset();
}

WebKitWebContext* GtkShell::take_web_context() { return std::exchange(engine_, nullptr); }

std::optional<RgbaImage> GtkShell::default_window_icon() const { return load_default_icon(); }

Result<void> GtkShell::build(AppBuilder builder, std::shared_ptr<const AppContext> context) {
  keep(std::move(builder), std::move(context));
  prepare_engine_environment();  // while this is the only thread
  // Whether the engine's sandbox can start is found out meanwhile.
  start_content_sandbox_check();
  g_set_prgname("sanvir");
  g_set_application_name("Sanvir");
  gdk_set_program_class("Sanvir");
  // The launcher's start-up notification id, read before the display is opened
  // (which takes it from the environment for this process's own window).
  const char* startup = g_getenv("DESKTOP_STARTUP_ID");
  // The session bus is asked on a thread of its own while GTK and the engine's
  // context (which needs the display) are made; a later start ends here, with no
  // window and the profile untouched, as it does without a display.
  Result<void> handed;
  std::thread claim([&, id = std::string(startup ? startup : "")] { handed = become_single_instance(id); });
  const bool display = gtk_init_check(nullptr, nullptr);
  trace_mark("gtk-initialised");
  if (display) {
    engine_ = make_web_context(profile_folders(this->context().identity.identifier), this->context());
    trace_mark("engine-context");
  }
  claim.join();
  if (!handed || handed_over_) {
    if (engine_) g_object_unref(std::exchange(engine_, nullptr));
    if (!handed) return std::unexpected(handed.error());
    return {};
  }
  if (!display) return fail("failed to initialise GTK: cannot open display");
  trace_mark("bus-name-owned");
  start_engine();
  end_with_the_x_session();
  auto bridge = build_page_bridge(this->builder(), this->context());
  if (!bridge) return std::unexpected(bridge.error());
  bridge_ = std::move(*bridge);
  g_unix_signal_add(SIGTERM, on_session_end, nullptr);
  g_unix_signal_add(SIGHUP, on_session_end, nullptr);
  return {};
}

void GtkShell::set_default_window_icon() {
  if (std::exchange(icon_set_, true) || !context().default_window_icon) return;
  const auto& icon = *context().default_window_icon;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void GtkShell::start_engine() {
  // A profile that cannot be made is reported by the window, which makes it again.
  auto profile = prepare_profile(context().identity.identifier);
  if (!profile) {
    g_object_unref(std::exchange(engine_, nullptr));
    return;
  }
  start_web_context(engine_, *profile);
  trace_mark("engine-started");
}

Result<void> GtkShell::become_single_instance(const std::string& startup_id) {
  GtkSingleInstance::Role role{};
  std::string error;
  instance_ = GtkSingleInstance::claim(context().identity.identifier, startup_id, role, error);
  if (!instance_ && !error.empty()) return fail(error);
  handed_over_ = role == GtkSingleInstance::Role::handed_over;
  if (instance_ && role == GtkSingleInstance::Role::first)
    instance_->on_activate([this](const std::string& startup_id) {
      for_each_window([&](HostWindow& host_window) {
        auto* window = dynamic_cast<GtkMainWindow*>(&host_window);
        if (window && window->widget()) present_for_startup(GTK_WINDOW(window->widget()), startup_id);
      });
    });
  return {};
}

int GtkShell::run() {
  if (handed_over_) return 0;
  set_running(true);
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkShell*>(data);
        if (!self->run_setup()) {
          self->exit_status_ = 1;
          gtk_main_quit();
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  set_running(false);
  return exit_status_;
}

Result<std::unique_ptr<HostWindow>> GtkShell::make_window(const MainWindowSpec& spec) {
  auto window = GtkMainWindow::create(*this, spec);
  if (!window) return std::unexpected(window.error());
  return std::unique_ptr<HostWindow>(std::move(*window));
}

Result<void> GtkShell::navigate(HostWindow& window, std::string_view url) {
  auto* w = dynamic_cast<GtkMainWindow*>(&window);
  if (!w || !w->web_view()) return fail("the window has no web view");
  if (g_main_context_is_owner(g_main_context_default())) {
    w->load(url);
    return {};
  }
  // From another thread: carried to the UI thread, where the window is looked up
  // again by its label in case it has gone meanwhile.
  struct Load {
    GtkShell* shell;
    std::string label, url;
  };
  g_main_context_invoke(
      nullptr,
      [](gpointer p) -> gboolean {
        std::unique_ptr<Load> load(static_cast<Load*>(p));
        if (auto* found = dynamic_cast<GtkMainWindow*>(load->shell->find_window(load->label))) found->load(load->url);
        return G_SOURCE_REMOVE;
      },
      new Load{this, std::string(w->label()), std::string(url)});
  return {};
}

// Destroyed by GTK already; our side is freed after the destroy signal has returned.
void GtkShell::release_window(std::unique_ptr<HostWindow> window) {
  g_idle_add(
      [](gpointer p) -> gboolean {
        delete static_cast<HostWindow*>(p);
        return G_SOURCE_REMOVE;
      },
      window.release());
}

void GtkShell::end_loop() { gtk_main_quit(); }

}  // namespace sanvir
