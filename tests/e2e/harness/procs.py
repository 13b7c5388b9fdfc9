"""Processes: trees under a pid, their memory, and the ones left behind.

The harness is a child subreaper (see sandbox.py): whatever the application
leaves running when it ends is re-parented to the harness, where `orphans()`
finds it."""
import os
import subprocess

# Pids of the processes the harness itself launched (Xvfb, openbox, buses, the
# application): its children that are not orphans.
_own = set()


def own(proc):
    """Registers a Popen object as one of the harness's own children."""
    _own.add(proc.pid)
    return proc


# ----- processes --------------------------------------------------------------------------

def _proc_stat(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            data = f.read()
    except OSError:
        return None
    # The command name is in parentheses and may contain spaces.
    rest = data[data.rindex(")") + 2:].split()
    return {"state": rest[0], "ppid": int(rest[1])}


def _all_pids():
    return [int(p) for p in os.listdir("/proc") if p.isdigit()]


def children_map():
    out = {}
    for pid in _all_pids():
        st = _proc_stat(pid)
        if st:
            out.setdefault(st["ppid"], []).append(pid)
    return out


def descendants(pid, include_self=True):
    """Living processes of the tree under `pid` (zombies left out)."""
    kids = children_map()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        st = _proc_stat(p)
        if st is None or st["state"] == "Z":
            continue
        if p != pid or include_self:
            out.append(p)
        todo.extend(kids.get(p, []))
    return out


def rss_bytes(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def orphans():
    """Living processes re-parented to the harness, with their trees. Zombies
    among them are reaped on the way (Popen children are left to Popen)."""
    out = []
    for pid in children_map().get(os.getpid(), []):
        if pid in _own:
            continue
        st = _proc_stat(pid)
        if st and st["state"] == "Z":
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
        else:
            out.extend(descendants(pid))
    return out
