/* Another program on the desktop that the user drags files out of, as from a
 * file manager: a window whose whole area is a drag source offering the files
 * named on the command line as text/uri-list (and nothing else).
 *
 *   drag_source FILE...
 *
 * It prints "ready <x> <y> <w> <h>" once its window is mapped (root
 * coordinates), "drag-begin" when a drag has started, "data-get" when the
 * target asked for the data and "drag-end" when the drag is over, each on its
 * own line, so that a test can wait on each step instead of on time. */
#include <gtk/gtk.h>
#include <stdio.h>

static char** uris;

static void say(const char* text) {
  printf("%s\n", text);
  fflush(stdout);
}

static void on_drag_data_get(GtkWidget* w, GdkDragContext* ctx, GtkSelectionData* data, guint info,
                             guint time, gpointer user) {
  (void)w, (void)ctx, (void)info, (void)time, (void)user;
  gtk_selection_data_set_uris(data, uris);
  say("data-get");
}

static void on_drag_begin(GtkWidget* w, GdkDragContext* ctx, gpointer user) {
  (void)w, (void)ctx, (void)user;
  say("drag-begin");
}

static void on_drag_end(GtkWidget* w, GdkDragContext* ctx, gpointer user) {
  (void)w, (void)ctx, (void)user;
  say("drag-end");
}

static gboolean on_mapped(GtkWidget* w, GdkEvent* event, gpointer user) {
  (void)event, (void)user;
  gint x, y;
  gdk_window_get_origin(gtk_widget_get_window(w), &x, &y);
  char line[96];
  snprintf(line, sizeof line, "ready %d %d %d %d", x, y, gtk_widget_get_allocated_width(w),
           gtk_widget_get_allocated_height(w));
  say(line);
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  uris = g_new0(char*, argc);
  for (int i = 1; i < argc; ++i) uris[i - 1] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(area);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(area, "drag-begin", G_CALLBACK(on_drag_begin), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(area, "map-event", G_CALLBACK(on_mapped), NULL);
  gtk_widget_add_events(area, GDK_STRUCTURE_MASK);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
