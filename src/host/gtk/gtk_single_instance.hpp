// One running instance per user session. The first process owns the session bus
// name of the application identifier and answers org.freedesktop.Application's
// Activate; a later process hands its start-up notification to it and ends.
// Without a session bus there is no uniqueness and every process runs on its own.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace sanvir {

class GtkSingleInstance {
 public:
  enum class Role {
    first,        // this process owns the name and runs the application
    handed_over,  // another process runs it and was asked to come to the front
    alone,        // no session bus: nothing to be unique on
  };
  // What the running instance does when a later start hands over to it; gets the
  // later start's start-up notification id (empty when it had none).
  using Activate = std::function<void(const std::string& startup_id)>;

  // Claims `identifier` on the session bus, or hands `startup_id` over to the
  // process that holds it. Fails (with a printable text) only when another
  // instance holds the name but could not be reached.
  static std::unique_ptr<GtkSingleInstance> claim(const std::string& identifier, const std::string& startup_id,
                                                  Role& role, std::string& error);
  ~GtkSingleInstance();

  void on_activate(Activate activate) { activate_ = std::move(activate); }

 private:
  explicit GtkSingleInstance(GDBusConnection* bus) : bus_(bus) {}
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

  GDBusConnection* bus_;
  guint registration_ = 0;
  Activate activate_;
};

// Brings a window to the front for a later start: de-iconified, raised and
// focused, with that start's notification id so the window manager lets it
// take the focus (and the launcher's busy cursor ends).
void present_for_startup(GtkWindow* window, const std::string& startup_id);

// The object path org.freedesktop.Application uses for an identifier:
// "com.sanvir.desktop" -> "/com/sanvir/desktop" (characters a path may not hold
// become "_").
std::string application_object_path(const std::string& identifier);

}  // namespace sanvir
