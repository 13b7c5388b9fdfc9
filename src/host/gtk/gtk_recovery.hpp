// Carries what fails under the main web view to the window's recovery rules
// (window/recovery.hpp) and performs what they answer: the content process's
// end and silence, main-frame loads that fail, the desktop's network monitor,
// the person's choice on the not-responding bar. The cards are GtkErrorPage's.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/gtk/gtk_error_page.hpp"
#include "host/gtk/gtk_main_thread_beat.hpp"
#include "window/recovery.hpp"
#include "window/ui_language.hpp"

namespace sanvir {

class AssetStore;

class GtkRecovery {
 public:
  // Watches `view` from now on; the bar goes to the top of `box`. Connect it
  // after the window's own load-failed handler, which takes the failures that
  // are ours (refusals) first.
  GtkRecovery(WebKitWebView* view, GtkBox* box, const AssetStore* assets, UiLanguage language);
  ~GtkRecovery();
  GtkRecovery(const GtkRecovery&) = delete;
  GtkRecovery& operator=(const GtkRecovery&) = delete;

  // The not-responding bar: whether it is on screen, whether the keyboard
  // focus is on it, and putting the focus there (its Wait button).
  bool is_shown() const;
  bool has_focus() const;
  void focus();

 private:
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_responsive_changed(WebKitWebView*, GParamSpec*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static void on_bar_response(GtkInfoBar*, gint response, gpointer self);
  static gboolean on_heartbeat(gpointer self);
  static gboolean on_wake(gpointer self);
  static gboolean on_drawn(GtkWidget*, cairo_t*, gpointer self);
  static gboolean on_view_event(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_window_event(GtkWidget*, GdkEvent* event, gpointer self);
  static void on_probe_answered(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);

  void report(RecoveryEvent event, RecoveryMs at);
  void report(RecoveryEvent event);
  void perform(const RecoveryAction& action);
  // The liveness questions (window/recovery.hpp's LivenessWatch): a sign of
  // life starts their tick again; a tick answers whether the next is wanted.
  void sign_of_life();
  bool tick(RecoveryMs now);
  bool window_shown() const;
  void send_probe(std::uint64_t question);
  void probe_answered(std::uint64_t question);

  WebKitWebView* view_;
  GtkErrorPage cards_;
  Recovery rules_;
  GtkWidget* bar_ = nullptr;
  std::string failed_uri_;      // the address the last unreachable or insecure card stands for
  // A card of ours on its way in: asked for, then its load started; a
  // commit then is the card's, not a page's.
  enum class CardLoad { none, asked, started };
  CardLoad card_load_ = CardLoad::none;
  bool process_alive_ = true;   // the view has a content process to ask
  GNetworkMonitor* monitor_ = nullptr;
  gulong monitor_handler_ = 0;
  GtkWidget* toplevel_ = nullptr;  // the window the view is in; its state says whether it is on screen
  guint heartbeat_ = 0;            // the questions' tick, while one is wanted
  guint wake_ = 0;
  RecoveryMs wake_at_ = 0;
  LivenessWatch watch_;
  // The beats of the last few content processes, by number, and the one of
  // the process that shows the view's document: its page names it when the
  // document commits. A question is then put to that beat, read here, and
  // wakes nothing over there. Without one the question goes to the process.
  std::map<std::uint64_t, std::unique_ptr<BeatReader>> beats_;
  std::uint64_t last_beat_ = 0;
  BeatReader* beat_ = nullptr;
  void use_beat(std::uint64_t number);
  static void on_beat_named(GObject* view, GAsyncResult* result, gpointer self);
  struct BeatQuestion {
    std::uint64_t number;
    std::uint64_t word;  // the beat when it was asked
  };
  std::optional<BeatQuestion> beat_question_;  // one the beat has not answered yet
  // Held by the liveness questions in flight, which may be answered after the window has gone.
  std::shared_ptr<GtkRecovery*> self_;
};

}  // namespace sanvir
