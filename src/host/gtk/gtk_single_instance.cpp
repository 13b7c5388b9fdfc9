/*
 * Asks the session bus for the application's name and, when another process holds it, calls that
 * process's Activate instead. The role set by claim() tells the caller whether to run as the first
 * instance, to end, or to run without uniqueness. In the process that got the name, a later
 * start's call arrives in on_method_call, which replies and then runs the callback given to
 * on_activate(). Both sides derive the object path from the identifier with
 * application_object_path(), so the two always meet at the same object.
 */
#include "host/gtk/gtk_single_instance.hpp"

#include <cctype>

namespace sanvir {
namespace {

// With this flag a held name is refused at once; without it the bus would queue this process and
// could give it the name after it had handed over.
constexpr guint32 kNameFlagDoNotQueue = 4;  // org.freedesktop.DBus.RequestName
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// Bounds the wait for a holder that hangs; with two attempts in claim(), that is up to about 20
// seconds.
constexpr gint kHandOverTimeoutMs = 10000;

constexpr const char* kApplicationInterface = R"XML(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/><arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/><arg type="av" name="parameter" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>)XML";

// The returned interface belongs to the node, which is therefore parsed once and kept for the life
// of the process.
GDBusInterfaceInfo* application_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kApplicationInterface, nullptr);
  return node->interfaces[0];
}

// Asks the bus for the name; the reply code of RequestName, or 0 when the call failed.
guint32 request_name(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kNameFlagDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  if (!reply) return 0;
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code;
}

bool hand_over(GDBusConnection* bus, const std::string& name, const std::string& startup_id, std::string& error) {
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  if (!startup_id.empty())
    g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(startup_id.c_str()));
  GError* failure = nullptr;
  // The builder is used up by g_variant_new and the floating parameters by the call, so neither is
  // freed here, even on failure.
  GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), application_object_path(name).c_str(),
                                                "org.freedesktop.Application", "Activate",
                                                g_variant_new("(a{sv})", &data), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kHandOverTimeoutMs, nullptr, &failure);
  if (!reply) {
    error = failure ? failure->message : "no answer";
    if (failure) g_error_free(failure);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

void present_for_startup(GtkWindow* window, const std::string& startup_id) {
  gtk_window_deiconify(window);
  if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
  gtk_window_present(window);
}

std::string application_object_path(const std::string& identifier) {
  std::string path = "/";
  // For example "org.my-app.v2" becomes "/org/my_app/v2". The cast is needed because isalnum is
  // undefined for negative char values.
  for (char c : identifier) {
    if (c == '.')
      path += '/';
    else if (std::isalnum(static_cast<unsigned char>(c)))
      path += c;
    else
      path += '_';
  }
  return path;
}

std::unique_ptr<GtkSingleInstance> GtkSingleInstance::claim(const std::string& identifier,
                                                            const std::string& startup_id, Role& role,
                                                            std::string& error) {
  role = Role::alone;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  // From here self owns the bus reference, so each return below that drops self also withdraws the
  // object and releases the connection.
  std::unique_ptr<GtkSingleInstance> self(new GtkSingleInstance(bus));

  // The object is there before the name is, so an Activate that arrives the
  // moment the name is ours finds it.
  static const GDBusInterfaceVTable vtable{&GtkSingleInstance::on_method_call, nullptr, nullptr, {}};
  self->registration_ = g_dbus_connection_register_object(bus, application_object_path(identifier).c_str(),
                                                          application_interface(), &vtable, self.get(),
                                                          nullptr, nullptr);
  // Twice: the holder may have been ending between our request and our call.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // If the holder quits after refusing us, Activate fails and the second request can return 1,
    // making this process the first.
    guint32 code = request_name(bus, identifier);
    if (code == kPrimaryOwner || code == kAlreadyOwner) {
      role = Role::first;
      return self;
    }
    if (code == 0) return nullptr;  // a bus that answers nothing is no bus to be unique on
    std::string why;
    if (hand_over(bus, identifier, startup_id, why)) {
      role = Role::handed_over;
      return self;
    }
    error = "the running instance did not answer: " + why;
  }
  // Null together with a text in error is what GtkShell::become_single_instance turns into a
  // failed start.
  role = Role::handed_over;
  return nullptr;
}

GtkSingleInstance::~GtkSingleInstance() {
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

// GDBus delivers calls in the main context of the registering thread; GtkShell's claiming thread
// sets none of its own, so this runs in the default one, under gtk_main.
void GtkSingleInstance::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* method, GVariant* parameters,
                                       GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<GtkSingleInstance*>(data);
  // Open and ActivateAction carry nothing this application takes; like a second
  // start they bring the window to the front.
  GVariant* platform = nullptr;
  if (g_strcmp0(method, "Activate") == 0)
    g_variant_get(parameters, "(@a{sv})", &platform);
  else if (g_strcmp0(method, "Open") == 0)
    g_variant_get(parameters, "(^a&s@a{sv})", nullptr, &platform);
  else
    g_variant_get(parameters, "(&s@av@a{sv})", nullptr, nullptr, &platform);
  std::string startup_id;
  const gchar* id = nullptr;
  // The id points into platform's data, so it is copied before platform is released.
  if (platform && g_variant_lookup(platform, "desktop-startup-id", "&s", &id) && id) startup_id = id;
  if (platform) g_variant_unref(platform);
  // Replying first spares the later start, which blocks in hand_over, from waiting for the windows
  // to be presented.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (self->activate_) self->activate_(startup_id);
}

}  // namespace sanvir
