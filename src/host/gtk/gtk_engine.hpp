// The WebKitGTK engine environment of the main web view: profile folders, the
// web context (language, local origin, downloads, navigation guard), the web
// view's settings, and the engine keys WebKitGTK leaves to the application.
#pragma once

#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/app_context.hpp"
#include "shell/app_builder.hpp"
#include "host/gtk/gtk_guard_protocol.hpp"
#include "shell/main_window_spec.hpp"

namespace sanvir {

// The user's language as a language tag ("ar-SA"; "en-US" when the locale names none).
std::string user_language();

// Whether the web-process navigation guard is installed where the context loads it.
bool web_extension_present();

struct ProfileFolders {
  std::string data;   // $XDG_DATA_HOME/<identifier>
  std::string cache;  // $XDG_CACHE_HOME/<identifier>
};

// Where the profile of `identifier` lives; nothing is created.
ProfileFolders profile_folders(const std::string& identifier);
// Creates both folders with their missing parents; the error carries the system's text.
Result<ProfileFolders> prepare_profile(const std::string& identifier);

// First thing, before any thread starts (it changes this process's
// environment): where no GPU renders, the engine's DMA-BUF renderer is turned
// off for this process. The view paints without compositing there, so its
// frames reach the window in shared memory and the renderer has nothing to
// carry; left on, it opens a GL display (mesa's software driver) in this
// process as the first context is made, some 100 ms of the UI thread before
// the first request. A value the user set stays as it is.
// The programs the application starts do not get it (gtk_engine_variables.hpp).
void prepare_engine_environment();

// The engine's context on the profile: languages, local origin, downloads,
// navigation guard. Making it touches nothing of the profile on disk and starts
// no engine process; start_web_context() does both (cookie storage, the network
// process), once the profile's folders are there.
WebKitWebContext* make_web_context(const ProfileFolders& profile, const AppContext& context);
void start_web_context(WebKitWebContext* web, const ProfileFolders& profile);

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                             const MainWindowSpec& spec);

// The mouse's back and forward buttons (8, 9) step through the view's history.
void connect_history_buttons(WebKitWebView* view);
// With the start-up trace on, marks the engine's own steps of the first page
// (web process started, first request sent, committed, first paint, loaded) and
// the window's mapping; does nothing otherwise.
void trace_start_up(WebKitWebView* view, GtkWidget* window);

class GtkFindBar;

// Ctrl+F, Ctrl+P, F5/Ctrl+R, Alt+Left/Right. Every other key goes on to the page:
// WebKitGTK binds no zoom keys and, without developer extras, no inspector keys, so
// Ctrl+plus/minus/0, F12 and Ctrl+Shift+I reach the page and do nothing else.
// Returns TRUE when the key was taken.
// Ctrl+P.
bool is_print_key(const GdkEventKey* event);
gboolean handle_engine_key(WebKitWebView* view, GtkFindBar& find_bar, GdkEventKey* event,
                           const std::function<void()>& print);

}  // namespace sanvir
