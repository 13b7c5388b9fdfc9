"""What the stand-in services on the test's session bus share: taking the
well-known name, saying "ready" on standard output once it is theirs, and
serving until they are ended."""
import sys

from gi.repository import Gio, GLib


def serve_as(bus, name):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (name, 4)),  # DO_NOT_QUEUE
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:  # PRIMARY_OWNER
        sys.exit("the name is taken")
    print("ready", flush=True)
    GLib.MainLoop().run()
