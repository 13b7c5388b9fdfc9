/* Stands in for the desktop portal (org.freedesktop.portal.Desktop) on a
 * session bus, as a desktop's portal does once the user has agreed:
 *
 * - the camera service (org.freedesktop.portal.Camera): a camera is present,
 *   AccessCamera is granted, and OpenPipeWireRemote hands over a connection to
 *   the PipeWire daemon of $XDG_RUNTIME_DIR, as the portal hands a sandboxed
 *   application its camera without the daemon's socket;
 * - the screen cast service (org.freedesktop.portal.ScreenCast), as once the
 *   user has picked a screen: each session's Start offers one stream, the
 *   PipeWire node given as the first argument (0: no screen), and
 *   OpenPipeWireRemote hands over a connection as above.
 *
 * Each call is written, one JSON line each, to the file named by the second
 * argument. With a third argument N, the camera's Nth OpenPipeWireRemote is
 * answered 200 ms late. Prints "ready" once the name is its own.
 *
 * The engine allows the portal 10 ms for each call, so every reply is sent
 * before anything else is done with the call; the Response of a request
 * follows a moment later, as after the portal's dialog, since the caller
 * listens for it only once its call has returned. */
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#define PORTAL_PATH "/org/freedesktop/portal/desktop"
#define RESPONSE_DELAY_MS 100

static const char portal_xml[] =
    "<node><interface name='org.freedesktop.portal.ScreenCast'>"
    "<method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SelectSources'><arg type='o' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='Start'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='OpenPipeWireRemote'><arg type='o' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='h' direction='out'/></method>"
    "<property name='AvailableSourceTypes' type='u' access='read'/>"
    "<property name='AvailableCursorModes' type='u' access='read'/>"
    "<property name='version' type='u' access='read'/>"
    "</interface>"
    "<interface name='org.freedesktop.portal.Camera'>"
    "<method name='AccessCamera'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='OpenPipeWireRemote'><arg type='a{sv}' direction='in'/><arg type='h' direction='out'/></method>"
    "<property name='IsCameraPresent' type='b' access='read'/>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";
static const char session_xml[] =
    "<node><interface name='org.freedesktop.portal.Session'>"
    "<method name='Close'/><signal name='Closed'><arg type='a{sv}'/></signal>"
    "</interface></node>";

static guint32 node_id;
/* Which of the camera's OpenPipeWireRemote calls (1: the first; 0: none) is
 * answered too late for the engine, as a busy machine's portal can answer:
 * the optional third argument. */
static int late_camera_remote, camera_remotes;
#define LATE_MS 200
static FILE *log_file;
static GDBusInterfaceInfo *session_info;
static GHashTable *sessions; /* path -> registration id */

struct pending_response {
    GDBusConnection *conn;
    char *destination;
    char *path;
    GVariant *results;
};

/* /org/freedesktop/portal/desktop/<kind>/<sender without ':' and with '.' as '_'>/<token> */
static char *handle_path(const char *kind, const char *sender, const char *token)
{
    char *who = g_strdup(sender[0] == ':' ? sender + 1 : sender);
    for (char *c = who; *c; c++)
        if (*c == '.')
            *c = '_';
    char *path = g_strdup_printf(PORTAL_PATH "/%s/%s/%s", kind, who, token);
    g_free(who);
    return path;
}

static gboolean send_response(gpointer data)
{
    struct pending_response *r = data;
    g_dbus_connection_emit_signal(r->conn, r->destination, r->path, "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", 0u, r->results), NULL);
    g_object_unref(r->conn);
    g_free(r->destination);
    g_free(r->path);
    g_free(r);
    return G_SOURCE_REMOVE;
}

/* The request's path for the caller's token; its Response (with `results`,
 * floating or not) follows after the reply. */
static char *request(GDBusConnection *conn, const char *sender, GVariant *options, GVariant *results)
{
    const char *token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    struct pending_response *r = g_new0(struct pending_response, 1);
    r->conn = g_object_ref(conn);
    r->destination = g_strdup(sender);
    r->path = handle_path("request", sender, token);
    r->results = g_variant_ref_sink(results);
    g_timeout_add(RESPONSE_DELAY_MS, send_response, r);
    return g_strdup(r->path);
}

static void session_call(GDBusConnection *conn, const char *sender, const char *path, const char *iface,
                         const char *method, GVariant *params, GDBusMethodInvocation *invocation,
                         gpointer data)
{
    (void)sender; (void)iface; (void)method; (void)params; (void)data;
    g_dbus_method_invocation_return_value(invocation, NULL);
    gpointer id;
    if (g_hash_table_lookup_extended(sessions, path, NULL, &id)) {
        g_dbus_connection_unregister_object(conn, GPOINTER_TO_UINT(id));
        g_hash_table_remove(sessions, path);
    }
}

static const GDBusInterfaceVTable session_vtable = { session_call, NULL, NULL, { 0 } };

static GVariant *empty_results(void)
{
    return g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0);
}

/* A connection to the PipeWire daemon, handed over as the portal does. */
static void open_pipewire_remote(GDBusMethodInvocation *invocation)
{
    struct sockaddr_un addr = { .sun_family = AF_UNIX };
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s/pipewire-0", g_getenv("XDG_RUNTIME_DIR"));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        if (fd >= 0)
            close(fd);
        g_dbus_method_invocation_return_error_literal(invocation, G_IO_ERROR, G_IO_ERROR_FAILED,
                                                      "no PipeWire daemon");
    } else {
        GUnixFDList *fds = g_unix_fd_list_new();
        int index = g_unix_fd_list_append(fds, fd, NULL);
        close(fd);
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index),
                                                                 fds);
        g_object_unref(fds);
    }
}

static gboolean late_remote(gpointer invocation)
{
    open_pipewire_remote(invocation);
    return G_SOURCE_REMOVE;
}

static void portal_call(GDBusConnection *conn, const char *sender, const char *path, const char *iface,
                        const char *method, GVariant *params, GDBusMethodInvocation *invocation,
                        gpointer data)
{
    (void)path; (void)data;
    if (strcmp(iface, "org.freedesktop.portal.Camera") == 0) {
        if (strcmp(method, "AccessCamera") == 0) {
            GVariant *options = g_variant_get_child_value(params, 0);
            char *req = request(conn, sender, options, empty_results());
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", req));
            g_free(req);
            g_variant_unref(options);
        } else if (++camera_remotes == late_camera_remote) {
            g_timeout_add(LATE_MS, late_remote, invocation);
        } else {
            open_pipewire_remote(invocation);
        }
        fprintf(log_file, "{\"method\": \"Camera.%s\", \"sender\": \"%s\"}\n", method, sender);
        fflush(log_file);
        return;
    }
    if (strcmp(method, "CreateSession") == 0) {
        GVariant *options = g_variant_get_child_value(params, 0);
        const char *session_token = "s";
        g_variant_lookup(options, "session_handle_token", "&s", &session_token);
        char *session = handle_path("session", sender, session_token);
        GVariantDict results;
        g_variant_dict_init(&results, NULL);
        g_variant_dict_insert(&results, "session_handle", "s", session);
        char *req = request(conn, sender, options, g_variant_dict_end(&results));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", req));
        guint id = g_dbus_connection_register_object(conn, session, session_info, &session_vtable,
                                                     NULL, NULL, NULL);
        if (id)
            g_hash_table_insert(sessions, session, GUINT_TO_POINTER(id));
        else
            g_free(session);
        g_free(req);
        g_variant_unref(options);
    } else if (strcmp(method, "SelectSources") == 0) {
        GVariant *options = g_variant_get_child_value(params, 1);
        char *req = request(conn, sender, options, empty_results());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", req));
        g_free(req);
        g_variant_unref(options);
    } else if (strcmp(method, "Start") == 0) {
        GVariant *options = g_variant_get_child_value(params, 2);
        GVariantDict props;
        g_variant_dict_init(&props, NULL);
        g_variant_dict_insert(&props, "source_type", "u", 1u);
        g_variant_dict_insert(&props, "size", "(ii)", 1280, 720);
        GVariantBuilder streams;
        g_variant_builder_init(&streams, G_VARIANT_TYPE("a(ua{sv})"));
        g_variant_builder_add(&streams, "(u@a{sv})", node_id, g_variant_dict_end(&props));
        GVariantDict results;
        g_variant_dict_init(&results, NULL);
        g_variant_dict_insert_value(&results, "streams", g_variant_builder_end(&streams));
        char *req = request(conn, sender, options, g_variant_dict_end(&results));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", req));
        g_free(req);
        g_variant_unref(options);
    } else if (strcmp(method, "OpenPipeWireRemote") == 0) {
        open_pipewire_remote(invocation);
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method);
    }
    /* Written once the caller has its reply. */
    fprintf(log_file, "{\"method\": \"%s\", \"sender\": \"%s\"}\n", method, sender);
    fflush(log_file);
}

static GVariant *portal_property(GDBusConnection *conn, const char *sender, const char *path, const char *iface,
                                 const char *name, GError **error, gpointer data)
{
    (void)conn; (void)sender; (void)path; (void)error; (void)data;
    if (strcmp(iface, "org.freedesktop.portal.Camera") == 0)
        return strcmp(name, "IsCameraPresent") == 0 ? g_variant_new_boolean(TRUE) : g_variant_new_uint32(1);
    /* Monitors and windows; the embedded cursor; version 4 of the interface. */
    if (strcmp(name, "version") == 0)
        return g_variant_new_uint32(4);
    return g_variant_new_uint32(3);
}

static const GDBusInterfaceVTable portal_vtable = { portal_call, portal_property, NULL, { 0 } };

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s NODE-ID LOG [LATE-CAMERA-REMOTE]\n", argv[0]);
        return 2;
    }
    node_id = (guint32)strtoul(argv[1], NULL, 10);
    if (argc == 4)
        late_camera_remote = atoi(argv[3]);
    log_file = fopen(argv[2], "a");
    if (!log_file) {
        perror(argv[2]);
        return 1;
    }
    GError *error = NULL;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "no session bus: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo *portal = g_dbus_node_info_new_for_xml(portal_xml, NULL);
    GDBusNodeInfo *session = g_dbus_node_info_new_for_xml(session_xml, NULL);
    session_info = session->interfaces[0];
    sessions = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    for (int i = 0; portal->interfaces[i]; i++)
        if (!g_dbus_connection_register_object(bus, PORTAL_PATH, portal->interfaces[i], &portal_vtable, NULL, NULL,
                                               &error)) {
            fprintf(stderr, "cannot serve the portal: %s\n", error->message);
            return 1;
        }
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
    guint32 owned = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &owned);
        g_variant_unref(reply);
    }
    if (owned != 1 /* PRIMARY_OWNER */) {
        fprintf(stderr, "the name is taken\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
