// One GTK window with its WebKitGTK web view, hooks and page bridge.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "opener/handoff_gate.hpp"
#include "shell/main_window_spec.hpp"
#include "shell/webview_host.hpp"
#include "window/returned_keys.hpp"

namespace sanvir {

class GtkShell;
class GtkRecovery;
class GtkQuitQuestion;
class GtkPermissionPrompt;
class GtkFindBar;
class GtkDownloadNotice;

class GtkMainWindow final : public HostWindow {
 public:
  static Result<std::unique_ptr<GtkMainWindow>> create(GtkShell& shell, const MainWindowSpec& spec);
  ~GtkMainWindow() override;

  std::string_view label() const override { return label_; }
  void load(std::string_view url);
  GtkWidget* widget() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

 private:
  GtkMainWindow(GtkShell& shell, const MainWindowSpec& spec);
  Result<void> build(const MainWindowSpec& spec);

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  void handle_bridge_call(JSCValue* message, WebKitScriptMessageReply* reply);
  void print(WebKitWebView* view);  // the print dialog, one at a time
  // The person's action a request claims: the latest input event if the engine
  // says the request carries a gesture, else none.
  PersonAction claimed_action(WebKitNavigationAction* action) const;
  HandoffCause new_window_cause(WebKitNavigationAction* action) const;
  void remember_navigation(std::string uri, PersonAction action);
  PersonAction started_by(std::string_view uri) const;
  // Whether the top document has a frame whose referrer names the top's origin
  // (its new-window requests then cannot be told from the top document's).
  bool frames_speak_as_top() const;
  // The new-window hook for `action`, with its request at hand for load().
  void handle_new_window(WebKitNavigationAction* action, const std::string& target);

  GtkShell& shell_;
  std::string label_;
  std::shared_ptr<NavigationPolicy> navigation_;
  std::shared_ptr<NewWindowPolicy> new_window_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // The top frame's committed document, and the budget of its calls in flight;
  // both replaced when the next document commits.
  std::string committed_document_;
  // The last top-level navigations judged in the web process, with the person's
  // action each claimed (0: none).
  std::deque<std::pair<std::string, PersonAction>> recent_navigations_;
  // The person's input events this window received (presses of a button or key,
  // touches), numbered; no page can make one.
  std::deque<std::string> documents_with_such_frames_;  // top documents' URIs, latest last
  PersonAction last_action_ = 0;
  gint64 last_action_time_ = 0;       // monotonic, of the latest one
  PersonAction printed_for_ = 0;      // the action a page's print request last used
  ReturnedKeys returned_keys_;        // key presses the view has had and the engine may give back
  bool printing_ = false;             // a print dialog is open
  std::shared_ptr<CallBudget> document_calls_;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<GtkRecovery> recovery_;
  std::unique_ptr<GtkQuitQuestion> quit_question_;
  std::unique_ptr<GtkPermissionPrompt> permissions_;
  std::unique_ptr<GtkFindBar> find_bar_;
  std::unique_ptr<GtkDownloadNotice> download_notice_;
  WebKitURIRequest* carried_request_ = nullptr;  // while the new-window hook decides
};

}  // namespace sanvir
