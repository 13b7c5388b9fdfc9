#include "host/gtk/gtk_error_page.hpp"

#include "assets/asset_store.hpp"
#include "window/load_failure.hpp"

namespace sanvir {
namespace {

constexpr const char* kPageKey = "/unreachable.html";

LoadFailureCause cause_of(const GError* error) {
  if (!error) return LoadFailureCause::network;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return LoadFailureCause::cancelled;
  // Downloads and our own refusals end the load through a decision; the plug-in
  // domain's only main-frame case is content handed to something else.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
      error->domain == WEBKIT_PLUGIN_ERROR)
    return LoadFailureCause::policy;
  if (error->domain == G_TLS_ERROR) return LoadFailureCause::tls;
  return LoadFailureCause::network;
}

}  // namespace

GtkErrorPage::GtkErrorPage(WebKitWebView* view, const AssetStore* assets) : view_(view) {
  if (assets)
    if (auto page = assets->get(kPageKey)) template_.assign(page->begin(), page->end());
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  monitor_ = G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()));
  monitor_handler_ = g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
}

GtkErrorPage::~GtkErrorPage() {
  g_signal_handler_disconnect(monitor_, monitor_handler_);
  g_object_unref(monitor_);
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

bool GtkErrorPage::show(const char* failing_uri, bool tls) {
  if (template_.empty() || !failing_uri) return false;
  FailurePage page = failure_page_for(tls ? LoadFailureCause::tls : LoadFailureCause::network, failing_uri);
  if (page == FailurePage::none) return false;
  std::string html = fill_failure_page(template_, page);
  failed_uri_ = failing_uri;
  loading_page_ = true;
  retry_armed_ = true;
  webkit_web_view_load_alternate_html(view_, html.c_str(), failing_uri, failing_uri);
  return true;
}

gboolean GtkErrorPage::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<GtkErrorPage*>(data);
  LoadFailureCause cause = cause_of(error);
  // Nothing to show for a stop on purpose; the engine shows nothing for those either.
  if (failure_page_for(cause, uri ? uri : "") == FailurePage::none) return FALSE;
  return self->show(uri, cause == LoadFailureCause::tls) ? TRUE : FALSE;
}

gboolean GtkErrorPage::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                     gpointer data) {
  // Our page offers no way on to the site: no certificate exception is ever made.
  return static_cast<GtkErrorPage*>(data)->show(uri, true) ? TRUE : FALSE;
}

void GtkErrorPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkErrorPage*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (self->loading_page_)
    self->loading_page_ = false;  // our page is in
  else
    self->retry_armed_ = false;  // some other page replaced it
}

void GtkErrorPage::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<GtkErrorPage*>(data);
  if (!available || !self->retry_armed_ || self->loading_page_ || !self->view_) return;
  self->retry_armed_ = false;
  webkit_web_view_load_uri(self->view_, self->failed_uri_.c_str());
}

}  // namespace sanvir
