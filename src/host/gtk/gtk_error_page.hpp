// The unreachable-platform page of the main web view. A main-frame load that
// failed to reach its site is replaced by the built-in page, loaded as the
// engine's alternate content for the failed address: the address stays the
// page's own, so its button and F5 load it again. When the desktop's network
// monitor reports the network back, the page tries again by itself, once.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

namespace sanvir {

class AssetStore;

class GtkErrorPage {
 public:
  // Watches `view` from now on. Connect it after the window's own load-failed
  // handler, which takes the failures that are ours (refusals) first.
  GtkErrorPage(WebKitWebView* view, const AssetStore* assets);
  ~GtkErrorPage();
  GtkErrorPage(const GtkErrorPage&) = delete;
  GtkErrorPage& operator=(const GtkErrorPage&) = delete;

 private:
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);

  bool show(const char* failing_uri, bool tls);

  WebKitWebView* view_;
  std::string template_;      // empty when the build's front end has no such page
  std::string failed_uri_;
  bool loading_page_ = false;  // our page is on its way in
  bool retry_armed_ = false;   // our page shows and has not tried again by itself
  GNetworkMonitor* monitor_ = nullptr;
  gulong monitor_handler_ = 0;
};

}  // namespace sanvir
