"""What a page may ask of the user: each kind of permission request brings a
question in the window naming the asking origin, Allow gives the page the
permission and Block refuses it, as the page itself observes them, and each is
asked once per origin for the run (with a camera: test_camera). Clipboard
reads are never granted by themselves. Granted notifications reach the
desktop's notification service, and a click on one brings the window to the
front."""
import json
import os
import subprocess

from asking import ASKING, IGNORED_EARLY, STANDINS, AskingCase
from harness import holds_for, page, wait_for
from harness.procs import own


class PermissionPromptTest(AskingCase):
    def test_a_third_party_frame_is_not_asked_for(self):
        # The frame's own script asks as soon as it loads; it was not given the
        # permission by the page (no allow attribute), so the engine refuses it
        # before any question: the user is never asked on its behalf.
        self.platform.serve("/frame", page("", """
          navigator.geolocation.getCurrentPosition(function () { report({event: 'frame', outcome: 'granted'}); },
            function (e) { report({event: 'frame', outcome: e.code === 1 ? 'denied' : 'granted-no-position'}); },
            {timeout: 3000});"""), host="other.example")
        self.platform.serve("/", page("<iframe src='https://other.example/frame'></iframe>",
                                      "addEventListener('load', function () { report({event: 'ready'}); });"),
                            host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        answer = self.platform.wait_beacon({"event": "frame"}, timeout=30)
        self.assertEqual(answer["outcome"], "denied")
        self.assertIsNone(self.buttons(win))

    def start_with_frame(self, frame_prelude="", page_script=""):
        """The page with a frame of another origin that it lets ask for location
        and the microphone; shift+l and shift+m make the frame ask."""
        frame_script = (frame_prelude + ASKING +
                        "addEventListener('message', function (e) { if (asks[e.data]) asks[e.data](); });")
        self.platform.serve("/frame", page("", frame_script), host="other.example")
        self.platform.serve("/", page(
            "<iframe allow='geolocation; microphone' src='https://other.example/frame'></iframe>",
            ASKING + """addEventListener('keydown', function (e) {
                          if (e.key === 'L' || e.key === 'M')
                            document.querySelector('iframe').contentWindow.postMessage(e.key.toLowerCase(), '*');
                        });""" + page_script), host="sanvir.com")
        app = self.launch()
        self.sound_server(app)
        win = app.wait_window()
        framed = self.platform.wait_beacon({"event": "ready", "_host": "other.example"}, timeout=30)["me"]
        top = self.platform.wait_beacon({"event": "ready", "_host": "sanvir.com"}, timeout=30)["me"]
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        return win, framed, top

    def test_a_frame_the_page_lets_ask_is_asked_for_under_its_own_origin(self):
        # The frame's question and answer are its own: after the user allows the
        # frame, the page itself is still asked, and blocking the page leaves
        # the frame allowed.
        self.check_frame_asks_as_itself(*self.start_with_frame(), [
            # frame's key, page's key, kind, what each then sees
            ("shift+l", "l", "location", "granted-no-position", "denied"),
            ("shift+m", "m", "microphone", "granted", "NotAllowedError")])

    def test_a_frame_that_tampers_with_its_builtins_is_still_asked_for_as_itself(self):
        # Replaced built-ins that a wrapper might use to call on, or to hand the
        # engine's own function out: none of them lets the frame's request pass
        # as the page's.
        prelude = """
          var seen = [];
          Function.prototype.apply = function () { seen.push(this); };
          Function.prototype.call = function () { seen.push(this); };
          Promise.prototype.then = function () { seen.push(this); return this; };
          Object.defineProperty = function () { seen.push(arguments[0]); };
          Object.defineProperty(Array.prototype, '1', {set: function (v) { seen.push(v); }});
          delete Geolocation.prototype.getCurrentPosition.length;
        """
        self.check_frame_asks_as_itself(*self.start_with_frame(prelude), [
            ("shift+l", "l", "location", "granted-no-position", "denied")])

    def test_the_page_and_a_frame_asking_at_once_are_each_asked_in_turn(self):
        # Both ask for the microphone at once; the engine looks for devices
        # before it asks, so both calls are under way when its requests come
        # and it cannot be told whose each is. Each origin is asked under its
        # own name, one after the other, and neither is refused for the other.
        win, framed, top = self.start_with_frame(page_script="""addEventListener('keydown', function (e) {
            if (e.key === 'b') { asks.m(); document.querySelector('iframe').contentWindow.postMessage('m', '*'); } });""")
        self.key("b")
        for question in ("first", "second"):
            with self.subTest(question=question):
                allow, _, shot = self.wait_question(win)
                shot.save_png(os.path.join(self.rundir, f"question-{question}-of-two.png"), self.x)
                self.click(allow)
                wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        self.assertEqual(self.wait_answer(top, "microphone"), "granted")
        self.assertEqual(self.wait_answer(framed, "microphone"), "granted")
        # Each answer was its own origin's: asked again, neither is asked.
        self.key("m")
        self.key("shift+m")
        self.assertEqual(self.wait_answer(top, "microphone", 2), "granted")
        self.assertEqual(self.wait_answer(framed, "microphone", 2), "granted")
        self.assertIsNone(self.buttons(win))

    def check_frame_asks_as_itself(self, win, framed, top, cases):
        for frame_key, top_key, kind, allowed, blocked in cases:
            with self.subTest(kind=kind):
                self.key(frame_key)
                allow, _, shot = self.wait_question(win)
                shot.save_png(os.path.join(self.rundir, f"question-frame-{kind}.png"), self.x)
                self.click(allow)
                self.assertEqual(self.wait_answer(framed, kind), allowed)
                wait_for(lambda: not self.buttons(win), 10, what="the question to go")
                self.key(top_key)
                _, block, shot = self.wait_question(win)
                shot.save_png(os.path.join(self.rundir, f"question-page-{kind}.png"), self.x)
                self.click(block)
                self.assertEqual(self.wait_answer(top, kind), blocked)
                wait_for(lambda: not self.buttons(win), 10, what="the question to go")
                self.key(frame_key)
                self.assertEqual(self.wait_answer(framed, kind, 2), allowed)
                self.assertIsNone(self.buttons(win), f"the frame was asked twice for {kind}")

    def test_a_double_click_150_ms_apart_where_allow_appears_does_not_answer(self):
        self.check_double_click_does_not_answer(150)

    def test_a_double_click_400_ms_apart_where_allow_appears_does_not_answer(self):
        self.check_double_click_does_not_answer(400)

    def check_double_click_does_not_answer(self, gap_ms):
        # The page asks on the press of a click, where the question's Allow
        # then appears: the second click of a double-click lands on Allow. The
        # buttons take no input for a moment after they appear; a deliberate
        # click afterwards answers as usual.
        app, win, me = self.start(script="addEventListener('mousedown', function () { asks.n(); });")
        # Where Allow appears: from a first question, blocked.
        self.key("l")
        allow, block, _ = self.wait_question(win)
        self.click(block)
        self.assertEqual(self.wait_answer(me, "location"), "denied")
        wait_for(lambda: not self.buttons(win), 10, what="the question to go")

        x, y = (allow[0] + allow[2]) // 2, (allow[1] + allow[3]) // 2
        self.x.run_tool("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", str(gap_ms), "1")
        wait_for(lambda: self.answers(me, "notifications") or self.buttons(win), 15,
                 what="the notification question, or the page's answer")
        self.assertEqual(self.answers(me, "notifications"), [], "the double-click answered the question")
        self.assertIn(IGNORED_EARLY, app.stderr(), "the second click never reached the question")
        allow, _, _ = self.wait_question(win)
        self.click(allow)
        self.assertEqual(self.wait_answer(me, "notifications"), "granted")

    def test_a_key_held_from_before_the_question_does_not_answer_it(self):
        # Enter, pressed on the first question's Allow, answers it and is held
        # on: the next question comes up in the same bar, under the same focus,
        # while the key repeats. Only a press made after it appeared answers it.
        app, win, me = self.start(script="""addEventListener('keydown', function (e) {
                                              if (e.key === 'b') { asks.l(); asks.n(); } });""")
        self.key("b")
        allow, _, _ = self.wait_question(win)
        # The focus on Allow, without a click: pressed, then dragged off.
        centre = lambda box: (str((box[0] + box[2]) // 2), str((box[1] + box[3]) // 2))
        self.x.run_tool("xdotool", "mousemove", *centre(allow), "mousedown", "1",
                        "mousemove", str(allow[0] - 200), centre(allow)[1], "mouseup", "1")
        self.x.run_tool("xdotool", "keydown", "Return")
        try:
            first = wait_for(lambda: self.answers(me, "location") + self.answers(me, "notifications"), 10,
                             what="the first question answered by Enter")
            self.assertEqual(len(first), 1)
            answered = lambda: len(self.answers(me, "location") + self.answers(me, "notifications"))
            wait_for(lambda: self.buttons(win) or answered() > 1, 15, what="the next question")
            self.assertEqual(answered(), 1, "the held Enter answered the next question")
            # Held on past the buttons' inert time: its repeats answer nothing.
            holds_for(lambda: answered() == 1, 1.5, what="the next question unanswered while Enter is held")
            self.assertIn(IGNORED_EARLY, app.stderr(), "the held Enter never reached the next question")
        finally:
            self.x.run_tool("xdotool", "keyup", "Return")
        self.wait_question(win)
        self.key("Return")
        wait_for(lambda: answered() == 2, 10, what="the next question answered by a fresh Enter")

    def test_a_frame_flooding_calls_it_may_not_make_does_not_silence_the_page(self):
        # A frame of another origin, given no permission by the page, keeps
        # calling the notification and location functions; the engine refuses
        # each at once, without a question. Those are no one asking: each of
        # the page's own requests is still asked, naming the page, and the
        # answer is the page's. Eight runs, two questions each.
        self.platform.serve("/frame", page("", """
          function n() { Notification.requestPermission().then(n, n); }
          function l() { navigator.geolocation.getCurrentPosition(l, l); }
          for (var i = 0; i < 4; i++) { n(); l(); }
          report({event: 'flooding'});"""), host="other.example")
        self.platform.serve("/", page("<iframe src='https://other.example/frame'></iframe>", ASKING),
                            host="sanvir.com")
        shown = []
        for run in range(8):
            seen = {b.get("me") for b in self.platform.beacons}
            app = self.launch()
            win = app.wait_window()
            me = self.platform.wait_beacon(lambda b: b.get("event") == "ready" and b.get("me") not in seen,
                                           timeout=30)["me"]
            wait_for(lambda: sum(b.get("event") == "flooding" for b in self.platform.beacons) > run, 30,
                     what="the frame's calls")
            self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
            for key, kind in (("n", "notifications"), ("l", "location")):
                self.key(key)
                wait_for(lambda: self.answers(me, kind) or self.buttons(win), 15,
                         what=f"the question for {kind}, or the page's answer")
                asked = not self.answers(me, kind)
                shown.append(asked)
                if asked:
                    allow, _, _ = self.wait_question(win)
                    self.click(allow)
                    self.assertIn(self.wait_answer(me, kind), ("granted", "granted-no-position"))
                    wait_for(lambda: not self.buttons(win), 10, what="the question to go")
            if all(shown[-2:]):
                # Answered for the page itself: the engine's own state for its origin.
                self.key("q")
                states = self.platform.wait_beacon({"event": "states", "me": me})
                self.assertEqual((states["notifications"], states["geolocation"]), ("granted", "granted"))
            app.stop()
        print(f"\n[figure] the page's questions shown beside a flooding frame: {sum(shown)} of {len(shown)}")
        self.assertEqual(sum(shown), len(shown))

    def test_clipboard_reads_are_refused_without_a_question(self):
        app, win, me = self.start()
        self.key("p")
        self.assertNotEqual(self.wait_answer(me, "clipboard"), "granted")
        self.assertIsNone(self.buttons(win))

    def test_notification_goes_to_the_service_and_its_click_raises_the_window(self):
        app, win, me = self.start()
        log = os.path.join(self.rundir, "notifications.jsonl")
        service = own(subprocess.Popen(
            ["/usr/bin/python3", os.path.join(STANDINS, "notification_service.py"), log],
            env={"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": app.bus_address},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE))
        self.addCleanup(service.wait)
        self.addCleanup(service.terminate)
        self.assertEqual(service.stdout.readline().strip(), b"ready")

        self.key("n")
        allow, _, _ = self.wait_question(win)
        self.click(allow)
        self.assertEqual(self.wait_answer(me, "notifications"), "granted")
        self.key("o")
        self.platform.wait_beacon({"event": "shown", "me": me})
        shown = wait_for(lambda: os.path.exists(log) and open(log).read().strip(), 10,
                         what="the notification to reach the service")
        note = json.loads(shown.splitlines()[0])
        self.assertEqual((note["summary"], note["body"]), ("درس جديد", "بدأ درس الفقه"))

        self.x.run_tool("xdotool", "windowminimize", "--sync", str(win.id))
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications",
                        "--method", "org.sanvir.e2e.Clicker.Click", str(note["id"])],
                       env={"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": app.bus_address},
                       check=True, stdout=subprocess.DEVNULL)
        self.platform.wait_beacon({"event": "clicked", "me": me})
        state = lambda: self.x.run_tool("xprop", "-id", str(win.id), "_NET_WM_STATE", check=False)
        wait_for(lambda: "HIDDEN" not in state(), 10, what=lambda: f"the window to come back; {state()}")
        wait_for(lambda: self.x.run_tool("xdotool", "getactivewindow", check=False).strip() == str(win.id),
                 10, what="the window to be active")


class ArabicPermissionPromptTest(PermissionPromptTest):
    lang = "ar_SA.UTF-8"

    def test_question_is_in_arabic_right_to_left(self):
        app, win, me = self.start(microphone=True)
        self.key("l")
        allow, block, shot = self.wait_question(win)
        shot.save_png(os.path.join(self.rundir, "question-arabic.png"), self.x)
        # Right to left: Allow comes first from the right, then Block to its left,
        # both on the left of the text, which begins at the right.
        self.assertGreater(allow[0], block[0])
        self.assertLess(allow[2], win.geometry().x + win.geometry().width // 2)
        self.click(allow)
        self.assertEqual(self.wait_answer(me, "location"), "granted-no-position")
        # Block on a device request: the page is refused the microphone.
        self.key("m")
        allow, block, shot = self.wait_question(win)
        shot.save_png(os.path.join(self.rundir, "question-arabic-microphone.png"), self.x)
        self.click(block)
        self.assertEqual(self.wait_answer(me, "microphone"), "NotAllowedError")

    # The other scenarios are the same whatever the language.
    test_clipboard_reads_are_refused_without_a_question = None
    test_a_double_click_150_ms_apart_where_allow_appears_does_not_answer = None
    test_a_frame_flooding_calls_it_may_not_make_does_not_silence_the_page = None
    test_the_page_and_a_frame_asking_at_once_are_each_asked_in_turn = None
    test_a_double_click_400_ms_apart_where_allow_appears_does_not_answer = None
    test_a_key_held_from_before_the_question_does_not_answer_it = None
    test_a_third_party_frame_is_not_asked_for = None
    test_a_frame_the_page_lets_ask_is_asked_for_under_its_own_origin = None
    test_a_frame_that_tampers_with_its_builtins_is_still_asked_for_as_itself = None
    test_notification_goes_to_the_service_and_its_click_raises_the_window = None
