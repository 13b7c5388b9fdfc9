#!/usr/bin/python3
"""Stands in for the desktop's notification service (org.freedesktop.Notifications)
on a session bus: writes each notification it is given as one JSON line to the
file named by its argument, and clicks one when told to through its own test
method (Click), by sending the service's ActionInvoked signal for it, as a
notification daemon does when the user clicks a notification."""
import json
import sys

import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from session_bus import serve_as  # noqa: E402

IFACE = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.sanvir.e2e.Clicker">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>"""

PATH = "/org/freedesktop/Notifications"
log = open(sys.argv[1], "a", buffering=1)
next_id = [0]


def call(conn, sender, path, iface, method, params, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "sanvir-e2e", "1", "1.2")))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        next_id[0] += 1
        nid = replaces or next_id[0]
        log.write(json.dumps({"id": nid, "app": app, "summary": summary, "body": body,
                              "actions": actions}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (nid,)))
    elif method == "CloseNotification":
        invocation.return_value(None)
    elif method == "Click":
        (nid,) = params.unpack()
        conn.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                         GLib.Variant("(us)", (nid, "default")))
        invocation.return_value(None)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml(IFACE)
for iface in node.interfaces:
    bus.register_object(PATH, iface, call, None, None)
serve_as(bus, "org.freedesktop.Notifications")
