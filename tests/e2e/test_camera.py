"""Permission questions for the camera and the microphone, on a session with
a test-pattern camera and a silent sound input: each kind of question is asked
once per origin, and Allow or Block is what the page then gets.

In the engine's sandbox a web process reaches the camera through the desktop
portal, and the PipeWire connection the portal hands it. The engine allows the
portal 10 ms for each call, and its own PipeWire code can crash the web process
while it connects on a busy machine, so these scenarios run on a quiet one
(RUN_SERIAL, see CMakeLists.txt)."""
import os
import unittest

from asking import AskingCase
from harness import wait_for


class CameraTest(AskingCase):
    def test_each_kind_is_asked_once_and_the_answer_is_what_the_page_gets(self):
        app, win, me = self.start(microphone=True, video=True)
        # key, kind, the click, what the page sees after it. The engine asks
        # about a microphone or camera only once it has found such a device
        # (else the page gets OverconstrainedError without a question): the
        # session has a sound server with a silent input and a test-pattern
        # camera. The camera comes before the microphone: see
        # test_camera_after_the_microphone.
        cases = [
            ("n", "notifications", "allow", {"granted"}),
            ("l", "location", "block", {"denied"}),
            ("c", "camera", "allow", {"granted"}),
            ("m", "microphone", "allow", {"granted"}),
        ]
        for key, kind, click, seen in cases:
            with self.subTest(kind=kind):
                allow, block, shot = self.ask(key, me, kind, win)
                shot.save_png(os.path.join(self.rundir, f"question-{kind}.png"), self.x)
                self.click(allow if click == "allow" else block)
                self.assertIn(self.wait_answer(me, kind), seen)
                wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        # Asked again: answered as before, with no question.
        for key, kind, click, seen in cases:
            with self.subTest(kind=kind, again=True):
                self.key(key)
                self.assertIn(self.wait_answer(me, kind, 2), seen)
                self.assertIsNone(self.buttons(win), f"{kind} was asked twice")
        self.key("q")
        states = self.platform.wait_beacon({"event": "states"})
        self.assertEqual((states["notifications"], states["geolocation"], states["camera"]),
                         ("granted", "denied", "granted"))

    def test_camera_blocked_as_the_page_sees_it(self):
        app, win, me = self.start(video=True)
        allow, block, shot = self.ask("c", me, "camera", win)
        self.click(block)
        self.assertEqual(self.wait_answer(me, "camera"), "NotAllowedError")


class SlowPortalTest(AskingCase):
    # The first start's portal answers the camera's first OpenPipeWireRemote
    # too late for the engine: that web process never finds the camera, and
    # the scenarios' start begins again with a new one, whose camera is asked
    # about and given.
    slow_portal_starts = 1

    def test_a_start_whose_web_process_found_no_camera_is_made_again(self):
        app, win, me = self.start(video=True)
        self.assertEqual(self.starts, 2)
        self.assertIn("Unable to open pipewire remote", self.apps[0].stderr())
        allow, block, shot = self.ask("c", me, "camera", win)
        self.click(allow)
        self.assertEqual(self.wait_answer(me, "camera"), "granted")


class CameraAfterMicrophoneTest(AskingCase):
    @unittest.expectedFailure
    def test_camera_after_the_microphone(self):
        # In the engine's sandbox a web process finds its camera through the
        # desktop portal, and this engine (WebKitGTK 2.50) finds none there
        # once the same web process has captured the microphone: the page gets
        # OverconstrainedError and nobody is asked, although the portal was
        # asked for the camera and handed it over. (A camera the web process
        # has found before it captured the microphone stays found, so the page
        # does not look for it first here.)
        app, win, me = self.start(microphone=True, video=True, look_for_camera=False)
        for key, kind in (("m", "microphone"), ("c", "camera")):
            self.key(key)
            allow, block, shot = self.wait_question(win)
            self.click(allow)
            self.assertEqual(self.wait_answer(me, kind), "granted")
            wait_for(lambda: not self.buttons(win), 10, what="the question to go")
