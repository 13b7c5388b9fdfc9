/* The floor of start-up cost: the least a WebKitGTK 4.1 program does to show
 * https://sanvir.com in a 1280x820 window. The start-up benchmark measures the
 * product against it, so it carries no settings of its own beyond that. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "https://sanvir.com");

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
