"""What the permission scenarios share: a platform page that asks for one
permission a key and reports what it then has, the desktop services a device
request needs before the engine asks anything (a sound server, a PipeWire
daemon with a test-pattern camera, the desktop portal a sandboxed web process
reaches them through), and finding the question's buttons on the
screen."""
import json
import os
import subprocess
import sys

from harness import E2ETestCase, page, wait_for
from harness.procs import own

HERE = os.path.dirname(os.path.abspath(__file__))
STANDINS = os.path.join(HERE, "standins")
ALLOW = (0xb8, 0x8b, 0x36)   # the question's Allow button
BLOCK = (0x3e, 0x52, 0x57)   # its Block button

# Each key asks for one permission and reports what the page then has: the
# outcome of the request itself and, where the page can read it, the state
# navigator.permissions reports.
ASKING = """
var me = Math.random().toString(36).slice(2);
function state(name) {
  return navigator.permissions.query({name: name}).then(function (s) { return s.state; },
                                                          function (e) { return 'query-' + e.name; });
}
function capture(kind, request) {
  request.then(function (s) {
    var tracks = s.getTracks().map(function (t) { return t.kind + ':' + t.readyState; });
    s.getTracks().forEach(function (t) { t.stop(); });
    report({event: 'answer', kind: kind, me: me, outcome: 'granted', tracks: tracks});
  }, function (e) { report({event: 'answer', kind: kind, me: me, outcome: e.name}); });
}
var asks = {
  n: function () {
    Notification.requestPermission().then(function (r) {
      report({event: 'answer', kind: 'notifications', me: me, outcome: r});
    });
  },
  m: function () { capture('microphone', navigator.mediaDevices.getUserMedia({audio: true})); },
  c: function () { capture('camera', navigator.mediaDevices.getUserMedia({video: true})); },
  s: function () { capture('screen', navigator.mediaDevices.getDisplayMedia({video: true})); },
  l: function () {
    navigator.geolocation.getCurrentPosition(function () {
      report({event: 'answer', kind: 'location', me: me, outcome: 'granted'});
    }, function (e) {
      // 1 is PERMISSION_DENIED; anything else means the permission was given
      // but there is no position to be had here.
      report({event: 'answer', kind: 'location', me: me, outcome: e.code === 1 ? 'denied' : 'granted-no-position'});
    }, {timeout: 3000});
  },
  e: function () {
    navigator.mediaDevices.enumerateDevices().then(function (d) {
      report({event: 'devices', me: me, kinds: d.map(function (x) { return x.kind; })});
    });
  },
  p: function () {
    navigator.clipboard.readText().then(function () {
      report({event: 'answer', kind: 'clipboard', me: me, outcome: 'granted'});
    }, function (e) { report({event: 'answer', kind: 'clipboard', me: me, outcome: e.name}); });
  },
  o: function () {
    new Notification('درس جديد', {body: 'بدأ درس الفقه'}).onclick = function () {
      report({event: 'clicked', me: me});
    };
    report({event: 'shown', me: me});
  },
};
addEventListener('keydown', function (e) {
  if (asks[e.key]) asks[e.key]();
  if (e.key === 'q') {
    Promise.all(['notifications', 'geolocation', 'camera'].map(state)).then(function (s) {
      report({event: 'states', me: me, notifications: s[0], geolocation: s[1], camera: s[2]});
    });
  }
});
addEventListener('load', function () { report({event: 'ready', me: me}); });
"""


def colour_box(shot, area, colour):
    xs, ys = [], []
    for y in range(area.y, area.y + min(area.height, 120)):
        for x in range(area.x, area.x + area.width, 2):
            if shot.pixel(x, y) == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None




def portal_binary(workdir, built={}):
    """The desktop portal stand-in (standins/desktop_portal.c), compiled
    once per harness process."""
    if "portal" not in built:
        out = os.path.join(workdir, "desktop_portal")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gio-unix-2.0"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["cc", "-O1", "-o", out, os.path.join(STANDINS, "desktop_portal.c"), *flags],
                       check=True, capture_output=True)
        built["portal"] = out
    return built["portal"]


GAVE_UP = "OverconstrainedError"
# What the application logs when the page's web process ends by itself.
WEB_PROCESS_ENDED = "the page's web process ended"
ATTEMPTS = 5


class AskingCase(E2ETestCase):
    """A scenario on the asking page (no scenarios of its own)."""
    lang = "en_US.UTF-8"
    # How many starts get a portal that answers the camera's first
    # OpenPipeWireRemote too late for the engine, as a busy machine's does.
    slow_portal_starts = 0

    def setUp(self):
        super().setUp()
        self._session = []   # what the current start runs, for end_session
        self.starts = 0

    def start(self, microphone=False, video=False, screen=False, script="", look_for_camera=True, **launch):
        """The asking page (with `script` of its own) in a new window, with the
        sound server, the camera and the test-pattern screen asked for; returns
        the app, its window and the page's own name in its beacons.

        With the camera, the page first looks for it (enumerateDevices), unless
        `look_for_camera` is false. A web process finds its cameras through the
        portal's first OpenPipeWireRemote, which the engine allows 10 ms; past
        that it finds none for the rest of its life, however often it is asked
        again (every later request gets OverconstrainedError). And the engine's
        PipeWire code can free a connection's object twice while it looks (on
        PipeWire's thread and on the main one), which ends the web process. So
        a start whose page finds no camera, or whose web process ends while it
        looks, is ended and made again, with a new application and new
        services, a few times at most."""
        self.platform.serve("/", page("<textarea id='t'></textarea>", ASKING + script), host="sanvir.com")
        for _ in range(ATTEMPTS):
            self._session = []
            self.starts += 1
            loaded = len(self.ready_beacons())
            app = self.launch(**launch)
            if microphone:
                self.sound_server(app)
            if video or screen:
                self.media_nodes = self.video_server(app, screen=screen)
            win = app.wait_window()
            me = wait_for(lambda: self.ready_beacons()[loaded:], 30, what="the asking page")[-1]["me"]
            self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
            if not (video and look_for_camera):
                return app, win, me
            found = self.devices(app, me)
            if found is not None and "videoinput" in found:
                return app, win, me
            print(f"\n[e2e] start {self.starts}: the engine's web process "
                  f"{'ended' if found is None else 'found no camera'} while it looked for the camera; "
                  "starting again", file=sys.stderr)
            self.end_session(app)
        self.fail(f"the engine's web process found no camera in {ATTEMPTS} starts")

    def ready_beacons(self):
        return [b for b in self.platform.beacons if b.get("event") == "ready"]

    def devices(self, app, me):
        """The kinds of device the page `me` can see, or None if its web
        process ends while it looks."""
        self.key("e")
        def seen():
            if WEB_PROCESS_ENDED in app.stderr():
                return "ended"
            return next((b for b in self.platform.beacons
                         if b.get("event") == "devices" and b.get("me") == me), None)
        found = wait_for(seen, 15, what="the page's devices")
        return None if found == "ended" else found["kinds"]

    def end_session(self, app):
        """Ends `app` and the services started for it."""
        app.stop()
        for proc in reversed(self._session):
            proc.terminate()
            proc.wait()

    def sound_server(self, app):
        """A sound server with one silent input, in the session of `app`: the
        engine asks about the microphone only once it has found one."""
        pulse = own(subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--load=module-native-protocol-unix",
             "--load=module-null-source", "--exit-idle-time=-1", "--log-target=stderr"],
            env={"PATH": "/usr/bin:/bin", "HOME": app.home, "XDG_RUNTIME_DIR": app.runtime_dir},
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.rundir, "pulseaudio.log"), "ab")))
        self._session.append(pulse)
        self.addCleanup(pulse.wait)
        self.addCleanup(pulse.terminate)
        wait_for(lambda: os.path.exists(os.path.join(app.runtime_dir, "pulse", "native")), 10,
                 what="the sound server's socket")

    def background(self, name, argv, env, stdout=subprocess.DEVNULL):
        proc = own(subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                    stderr=open(os.path.join(self.rundir, f"{name}.log"), "ab")))
        self._session.append(proc)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.terminate)
        return proc

    def video_server(self, app, screen=False):
        """A camera in the session of `app`, as a desktop with PipeWire has
        one: a PipeWire daemon with WirePlumber linking streams, and a
        test-pattern camera; with `screen`, a test-pattern screen node too.
        The engine asks about a camera only once it has found one; its
        sandboxed web process looks for one, and opens it, through the desktop
        portal's camera service (and reads a screen through its screen cast
        service), so the session has a portal stand-in too (`self.portal`, its
        calls in `self.portal_log`). Returns the media nodes by name; the
        session's environment is `self.media_env`."""
        env = {"PATH": "/usr/bin:/bin", "HOME": app.home, "XDG_RUNTIME_DIR": app.runtime_dir,
               "DBUS_SESSION_BUS_ADDRESS": app.bus_address}
        self.media_env = env
        self.background("pipewire", ["pipewire", "-c", os.path.join(STANDINS, "pipewire.conf")], env)
        wait_for(lambda: os.path.exists(os.path.join(app.runtime_dir, "pipewire-0")), 10,
                 what="the media server's socket")
        # WirePlumber with the machine's own devices left out (the overrides
        # in standins/wireplumber); its state stays in the run folder.
        self.background("wireplumber", ["wireplumber"],
                        dict(env, XDG_CONFIG_HOME=STANDINS, XDG_STATE_HOME=os.path.join(self.rundir, "state")))
        sources = [("sanvir-e2e-camera", "Camera", "format=YUY2,width=640,height=480")]
        if screen:
            sources.append(("sanvir-e2e-screen", "Screen", "format=BGRx,width=1280,height=720"))
        for name, description, caps in sources:
            self.background(name, [
                "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
                f"video/x-raw,{caps},framerate=30/1", "!", "pipewiresink", "mode=provide",
                f"stream-properties=props,media.class=Video/Source,node.name={name},node.description={description}"],
                env)

        def graph():
            out = subprocess.run(["pw-dump"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=10).stdout
            objects = [(o["id"], o.get("info", {}).get("props", {})) for o in json.loads(out or "[]")]
            nodes = {p.get("node.name"): i for i, p in objects}
            clients = {p.get("application.name") for _, p in objects}
            if "WirePlumber" in clients and all(name in nodes for name, _, _ in sources):
                return nodes
        nodes = wait_for(graph, 15, interval=0.2, what="the test-pattern sources and WirePlumber")
        self.portal_log = os.path.join(self.rundir, "portal.jsonl")
        self.portal = self.background(
            "portal", [portal_binary(self.sandbox.workdir), str(nodes.get("sanvir-e2e-screen", 0)),
                       self.portal_log, "1" if self.starts <= self.slow_portal_starts else "0"],
            env, stdout=subprocess.PIPE)
        if self.portal.stdout.readline().strip() != b"ready":
            raise RuntimeError("the desktop portal stand-in did not start")
        return nodes

    def key(self, k):
        self.x.run_tool("xdotool", "key", "--clearmodifiers", k)

    def buttons(self, win):
        """The question's (Allow, Block) button boxes when it is on screen and
        its buttons take input (they are dimmed for a moment after it appears),
        else None."""
        shot = self.x.screenshot()
        area = win.geometry()
        allow, block = colour_box(shot, area, ALLOW), colour_box(shot, area, BLOCK)
        return (allow, block, shot) if allow and block else None

    def wait_question(self, win):
        return wait_for(lambda: self.buttons(win), 15, interval=0.2, what="the permission question")

    def click(self, box):
        self.x.run_tool("xdotool", "mousemove", str((box[0] + box[2]) // 2), str((box[1] + box[3]) // 2),
                        "click", "1")

    def outcomes_of(self, me, kind):
        return [b["outcome"] for b in self.platform.beacons
                if b.get("event") == "answer" and b.get("me") == me and b.get("kind") == kind]

    def answers(self, me, kind):
        # Requests the engine gave up on before asking are not answers.
        return [o for o in self.outcomes_of(me, kind) if o != GAVE_UP]

    def ask(self, key, me, kind, win):
        """Presses `key` and returns the question's buttons once it is up. The
        engine allows the desktop portal 10 ms for each call, and a sandboxed
        web process reaches the camera through it: on a busy machine the
        engine gives up before asking (the page gets OverconstrainedError).
        Such a request is made again, a few times at most."""
        for _ in range(ATTEMPTS):
            gave_up = self.outcomes_of(me, kind).count(GAVE_UP)
            self.key(key)
            seen = wait_for(lambda: self.buttons(win) or (self.outcomes_of(me, kind).count(GAVE_UP) > gave_up
                                                          and "gave up"),
                            15, interval=0.2, what="the permission question")
            if seen != "gave up":
                return seen
        self.fail(f"the engine gave up on {kind} {ATTEMPTS} times")

    def wait_answer(self, me, kind, count=1, timeout=15):
        wait_for(lambda: len(self.answers(me, kind)) >= count, timeout,
                 what=lambda: f"the page's answer #{count} for {kind}; beacons: {self.platform.beacons[-5:]}")
        return self.answers(me, kind)[count - 1]


# What the question logs when it leaves input alone that came too early.
IGNORED_EARLY = "permission question: input from before it could be seen was ignored"
