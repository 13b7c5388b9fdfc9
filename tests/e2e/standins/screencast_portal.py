#!/usr/bin/python3
"""Stands in for the desktop portal's screen cast service
(org.freedesktop.portal.ScreenCast on org.freedesktop.portal.Desktop) on a
session bus, as a desktop's portal does once the user has picked a screen:
each session's Start offers one stream, the PipeWire node given as the first
argument, and OpenPipeWireRemote hands over a connection to the PipeWire
daemon of $XDG_RUNTIME_DIR. Each call is written, one JSON line each, to the
file named by the second argument."""
import json
import os
import socket
import sys

import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from session_bus import serve_as  # noqa: E402

IFACE = """<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SelectSources">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="h" direction="out"/>
    </method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""
SESSION_IFACE = """<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
  </interface>
</node>"""
REQUEST_IFACE = """<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
  </interface>
</node>"""

PATH = "/org/freedesktop/portal/desktop"
node_id = int(sys.argv[1])
log = open(sys.argv[2], "a", buffering=1)
session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_IFACE).interfaces[0]
request_info = Gio.DBusNodeInfo.new_for_xml(REQUEST_IFACE).interfaces[0]
sessions = {}   # path -> registration id


def handle_path(kind, sender, token):
    return f"{PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"


def answer(conn, sender, token, results):
    """Returns the request's path at once and sends its Response a moment
    later, as the portal does after its dialog: the caller listens for it
    only once the call has returned."""
    path = handle_path("request", sender, token)
    reg = conn.register_object(path, request_info, lambda *a: a[-1].return_value(None), None, None)

    def respond():
        conn.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                         GLib.Variant("(ua{sv})", (0, results)))
        conn.unregister_object(reg)
        return GLib.SOURCE_REMOVE
    GLib.timeout_add(50, respond)
    return path


def close_session(path):
    reg = sessions.pop(path, None)
    if reg is not None:
        bus.unregister_object(reg)


def call(conn, sender, path, iface, method, params, invocation):
    args = params.unpack()
    log.write(json.dumps({"method": method, "sender": sender}) + "\n")
    if method == "CreateSession":
        options = args[0]
        session = handle_path("session", sender, options["session_handle_token"])
        sessions[session] = conn.register_object(
            session, session_info,
            lambda c, s, p, i, m, a, inv: (close_session(p), inv.return_value(None)), None, None)
        path = answer(conn, sender, options["handle_token"],
                      {"session_handle": GLib.Variant("s", session)})
        invocation.return_value(GLib.Variant("(o)", (path,)))
    elif method == "SelectSources":
        session, options = args
        invocation.return_value(GLib.Variant("(o)", (answer(conn, sender, options["handle_token"], {}),)))
    elif method == "Start":
        session, _parent, options = args
        stream = (node_id, {"source_type": GLib.Variant("u", 1), "size": GLib.Variant("(ii)", (1280, 720))})
        path = answer(conn, sender, options["handle_token"],
                      {"streams": GLib.Variant("a(ua{sv})", [stream])})
        invocation.return_value(GLib.Variant("(o)", (path,)))
    elif method == "OpenPipeWireRemote":
        remote = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        remote.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0"))
        fds = Gio.UnixFDList.new()
        index = fds.append(remote.fileno())
        remote.close()
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (index,)), fds)


def get_property(conn, sender, path, iface, name):
    # Monitors and windows; the embedded cursor; version 4 of the interface.
    return GLib.Variant("u", {"AvailableSourceTypes": 3, "AvailableCursorModes": 3, "version": 4}[name])


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(IFACE).interfaces[0], call, get_property, None)
serve_as(bus, "org.freedesktop.portal.Desktop")
