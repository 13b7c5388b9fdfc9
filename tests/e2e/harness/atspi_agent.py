#!/usr/bin/python3
"""What a screen reader hears of one session, run in that session (its
DISPLAY and session bus): listens on the accessibility bus as a screen reader
does and answers one JSON request a line on stdin with one JSON line on
stdout. Run by harness/atspi.py, not by hand.

Requests:
  {"op": "events", "since": n}  the events heard so far, from the n-th on
  {"op": "tree", "pid": p}      the widgets of the application with that pid
                                (the page's own, in its web process, left out)
"""
import json
import sys

import pyatspi
from gi.repository import GLib

EVENTS = ("object:state-changed:focused", "object:state-changed:showing",
          "object:property-change:accessible-name")
events = []


def describe(acc):
    try:
        states = acc.getState().getStates()
        return {"role": acc.getRoleName(), "name": acc.name or "",
                "states": sorted(pyatspi.stateToString(s) for s in states),
                "pid": acc.get_process_id()}
    except Exception as e:   # the object went meanwhile
        return {"role": "", "name": "", "states": [], "pid": 0, "error": str(e)}


def on_event(event):
    entry = {"type": event.type, "detail1": event.detail1}
    entry.update(describe(event.source))
    events.append(entry)


def tree(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []

    def walk(acc, depth, path):
        try:
            acc.clear_cache()
        except Exception:
            pass
        node = describe(acc)
        node["path"] = path
        try:
            box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            node["box"] = [box.x, box.y, box.width, box.height]
        except Exception:
            node["box"] = None
        found.append(node)
        # The page's own objects live in its web process, which may be hung.
        if depth > 14 or node["pid"] != pid:
            return
        try:
            count = acc.childCount
        except Exception:
            return
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                walk(child, depth + 1, path + [i])

    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0, [i])
        except Exception:
            continue
    return found


def on_request(source, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    request = json.loads(line)
    if request["op"] == "events":
        answer = events[request.get("since", 0):]
    elif request["op"] == "tree":
        answer = tree(request["pid"])
    else:
        answer = {"error": "unknown request"}
    sys.stdout.write(json.dumps(answer) + "\n")
    sys.stdout.flush()
    return True


pyatspi.Registry.registerEventListener(on_event, *EVENTS)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_request)
sys.stdout.write(json.dumps({"ready": True}) + "\n")
sys.stdout.flush()
pyatspi.Registry.start()
