/*
 * Runs a text search in the page and keeps the bar's label, buttons and entry in step with it. A
 * changed text starts a search and a separate count in the engine's find controller; the answers
 * come back later as signals, whose handlers update the shared position and total and then refresh
 * the status. Enter and the buttons move the position and the engine together. Opening installs
 * the style sheet of the current match, and closing removes it and ends the search, so the two
 * must stay paired.
 */
#include "host/gtk/gtk_find_bar.hpp"

#include <gdk/gdkkeysyms.h>

#include <string>

#include "window/find_status.hpp"

namespace sanvir {
namespace {

// Given to both the search and the count, so that the two agree on what matches.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The current match is the page's selection, which the engine paints in the
// inactive grey while the find entry has the keyboard. A colour of its own,
// only while the bar is open, tells it from the other (yellow) matches.
constexpr const char* kCurrentMatchStyle =
    "::selection { background-color: #f08c00 !important; color: #000000 !important; }";

// Readable on the window's dark background, in the window's own colours.
constexpr const char* kBarStyle = R"CSS(
#find-bar { background-color: #0f2025; padding: 4px 0; border-top: 1px solid rgba(184, 139, 54, 0.5); }
#find-status { color: #faf8f4; font-weight: bold; }
#find-close, #find-previous, #find-next { color: #faf8f4; }
#find-bar button { outline-style: solid; outline-width: 3px; outline-offset: 1px; outline-color: #ffd24a; }
)CSS";

// The widget name is what the "#find-..." selectors match; the tip doubles as the accessible name,
// since a button with only an icon has no text to read out.
GtkWidget* icon_button(const char* name, const char* icon, const char* tip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_name(button, name);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(button, tip);
  atk_object_set_name(gtk_widget_get_accessible(button), tip);
  return button;
}

}  // namespace

GtkFindBar::GtkFindBar(WebKitWebView* view, WebKitUserContentManager* content, UiLanguage language)
    : view_(view), finder_(webkit_web_view_get_find_controller(view)), content_(content), language_(language) {
  current_style_ = webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_name(bar_, "find-bar");
  const bool arabic = language_ == UiLanguage::arabic;
  AtkObject* bar_access = gtk_widget_get_accessible(bar_);
  atk_object_set_role(bar_access, ATK_ROLE_INFO_BAR);
  atk_object_set_name(bar_access, arabic ? "البحث في الصفحة" : "Find in page");
  entry_ = gtk_search_entry_new();
  gtk_widget_set_name(entry_, "find-entry");
  status_ = gtk_label_new("");
  gtk_widget_set_name(status_, "find-status");
  gtk_label_set_width_chars(GTK_LABEL(status_), 12);
  previous_ = icon_button("find-previous", "go-up-symbolic", arabic ? "التطابق السابق" : "Previous match");
  next_ = icon_button("find-next", "go-down-symbolic", arabic ? "التطابق التالي" : "Next match");
  GtkWidget* close = icon_button("find-close", "window-close-symbolic", arabic ? "إغلاق" : "Close");
  // A click steps through the matches and leaves the keyboard in the entry.
  for (GtkWidget* w : {previous_, next_}) {
    gtk_widget_set_focus_on_click(w, FALSE);
    gtk_widget_set_sensitive(w, FALSE);
  }
  gtk_box_pack_start(GTK_BOX(bar_), entry_, TRUE, TRUE, 6);
  gtk_box_pack_start(GTK_BOX(bar_), status_, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(bar_), previous_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), next_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), close, FALSE, FALSE, 6);
  // Under this direction the box lays its children out from the right; GTK does not pass a
  // direction on to children, so each widget is set by itself.
  if (arabic)
    for (GtkWidget* w : {bar_, entry_, status_}) gtk_widget_set_direction(w, GTK_TEXT_DIR_RTL);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kBarStyle, -1, nullptr);
  // A provider added to one widget's style context does not reach its children, so each styled
  // widget gets it.
  for (GtkWidget* w : {bar_, status_, previous_, next_, close})
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_show_all(bar_);
  // Set after the children have been shown: from here on a show_all of the window skips the bar,
  // and showing the bar alone brings up its contents.
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_changed), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](GtkFindBar* self) { self->close(); }), this);
  g_signal_connect_swapped(previous_, "clicked", G_CALLBACK(+[](GtkFindBar* self) { self->step(false); }), this);
  g_signal_connect_swapped(next_, "clicked", G_CALLBACK(+[](GtkFindBar* self) { self->step(true); }), this);
  g_signal_connect(finder_, "found-text", G_CALLBACK(on_found), this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(on_failed), this);
}

GtkFindBar::~GtkFindBar() {
  // The finder belongs to the web view and may outlive this object, so its signals must stop
  // carrying this pointer.
  g_signal_handlers_disconnect_by_data(finder_, this);
  webkit_user_style_sheet_unref(current_style_);
}

void GtkFindBar::open() {
  // Opening an already open bar only returns the focus to the entry; the sheet is not added twice.
  if (!is_open()) webkit_user_content_manager_add_style_sheet(content_, current_style_);
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
}

void GtkFindBar::close() {
  if (!is_open()) return;
  webkit_find_controller_search_finish(finder_);
  webkit_user_content_manager_remove_style_sheet(content_, current_style_);
  // The keyboard goes back to the page, unless it is on another bar.
  GtkWidget* top = gtk_widget_get_toplevel(bar_);
  // Read before the bar is hidden, because GTK clears the window's focus when the focused widget
  // is inside what it hides.
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  // A window with no focused widget counts as not elsewhere, so the page gets the keyboard then
  // too.
  const bool elsewhere = focus && focus != GTK_WIDGET(view_) && !has_focus();
  gtk_widget_hide(bar_);
  if (!elsewhere) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool GtkFindBar::has_focus() const {
  GtkWidget* top = gtk_widget_get_toplevel(bar_);
  // The window remembers its focus widget while it is inactive, so this can be true when another
  // window has the keyboard. A bar not yet in a window gives false.
  GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
  return focus && gtk_widget_is_ancestor(focus, bar_);
}

void GtkFindBar::on_changed(GtkSearchEntry* entry, gpointer data) {
  auto* self = static_cast<GtkFindBar*>(data);
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
  self->current_ = self->total_ = 0;
  // An emptied entry is no search rather than a miss: the engine's highlights go and the label is
  // blank.
  if (!text || !*text) {
    self->searched_ = false;
    webkit_find_controller_search_finish(self->finder_);
    self->show_status();
    return;
  }
  self->searched_ = true;
  // A new text starts again at its first match.
  self->current_ = 1;
  // Both requests only start work; their results reach on_found, on_counted or on_failed later.
  webkit_find_controller_search(self->finder_, text, kFindOptions, G_MAXUINT);
  // The search's own report counts only what it has shown; the whole count is asked apart.
  webkit_find_controller_count_matches(self->finder_, text, kFindOptions, G_MAXUINT);
}

// Runs before the entry's own key handling, which TRUE stops; Shift+Enter steps backwards.
gboolean GtkFindBar::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFindBar*>(data);
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    self->step(!(event->state & GDK_SHIFT_MASK));
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape) {
    self->close();
    return TRUE;
  }
  return FALSE;
}

void GtkFindBar::step(bool forward) {
  if (!searched_) return;
  // The engine's signals carry no position, so it is tracked here. Until a count has arrived it
  // stays put, though the engine still steps.
  if (total_ > 0) current_ = step_match(current_, total_, forward);
  if (forward)
    webkit_find_controller_search_next(finder_);
  else
    webkit_find_controller_search_previous(finder_);
}

void GtkFindBar::on_found(WebKitFindController*, guint, gpointer data) {
  auto* self = static_cast<GtkFindBar*>(data);
  // Keeps a position already set by a new text or a step; the number this signal carries is not
  // used.
  if (self->current_ == 0) self->current_ = 1;
  self->show_status();
}

void GtkFindBar::on_counted(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<GtkFindBar*>(data);
  self->total_ = count;
  // Keeps the position within the count: at 2 with 7 matches it stays 2, at 5 with 3 matches it
  // returns to 1, and with none it is 0.
  if (self->current_ == 0 || self->current_ > count) self->current_ = count ? 1 : 0;
  self->show_status();
}

void GtkFindBar::on_failed(WebKitFindController*, gpointer data) {
  auto* self = static_cast<GtkFindBar*>(data);
  // The searched flag stays set, so the zero total shows as a miss instead of a blank label.
  self->current_ = self->total_ = 0;
  self->show_status();
}

void GtkFindBar::show_status() {
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  if (!searched_) {
    gtk_label_set_text(GTK_LABEL(status_), "");
    for (GtkWidget* w : {previous_, next_}) gtk_widget_set_sensitive(w, FALSE);
    // Without this, an entry emptied after a miss would keep the error style.
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
    return;
  }
  gtk_label_set_text(GTK_LABEL(status_), find_status_text(current_, total_, language_).c_str());
  for (GtkWidget* w : {previous_, next_}) gtk_widget_set_sensitive(w, total_ > 0);
  if (total_ == 0)
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  else
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
}

}  // namespace sanvir
