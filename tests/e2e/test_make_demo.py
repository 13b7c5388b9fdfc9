"""`make demo` as a newcomer meets it: the demo opens, in a normal window, a
page of a local stand-in of the platform that offers a lesson, a video, a PDF,
a download, a link handed to the browser and a permission question, each of
which does what it says when a person clicks it; in Arabic under an Arabic
LANG, in English otherwise; and Ctrl+C on the terminal ends it and make with
status 0."""
import json
import os
import shutil
import signal
import subprocess
import threading

from harness import E2ETestCase, Window, wait_for
from harness.case import REPO_ROOT
from harness.procs import own
from test_make import TerminalCase

BAND = (0xb8, 0x8b, 0x36)      # the pages' gold border under the header
PAPER = (0xf4, 0xef, 0xe4)     # the pages' background
DEMO = os.path.join(REPO_ROOT, "tests", "e2e", "demo.py")
HEADER = (0x0f, 0x35, 0x3a)    # the demo pages' dark header, and its PDF's
ALLOW = (0xb8, 0x8b, 0x36)     # the permission question's Allow button
BLOCK = (0x3e, 0x52, 0x57)     # its Block button
FSI, PDI = "\u2068", "\u2069"


def colour_box(shot, area, colour, rows):
    xs, ys = [], []
    for y in rows:
        for x in range(area.x, area.x + area.width, 2):
            if shot.pixel(x, y) == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if len(xs) > 20 else None


class Demo:
    """tests/e2e/demo.py (what `make demo` runs once the application is built)
    on the scenario's display, its run folder kept in the scenario's, what it
    prints kept line by line."""

    def __init__(self, case, lang):
        self.case = case
        self.folder = os.path.join(case.rundir, "demo")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": case.x.display,
               "HOME": case.rundir, "LANG": lang}
        self.proc = own(subprocess.Popen(
            ["/usr/bin/python3", DEMO, "--binary", case.binary, "--run-folder", self.folder],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=open(os.path.join(case.rundir, "demo.err"), "w"), text=True))
        self.lines = []
        threading.Thread(target=lambda: self.lines.extend(iter(self.proc.stdout.readline, "")), daemon=True).start()
        case.addCleanup(self.stop)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(20)
        return self.proc.returncode

    def text(self):
        return "".join(self.lines)

    def requests(self):
        path = os.path.join(self.folder, "requests.jsonl")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def beacons(self):
        return [json.loads(r["body"]) for r in self.requests() if r["path"] == "/report" and r["method"] == "POST"]

    def wait_beacon(self, predicate, what, timeout=20, after=0):
        """The first beacon past the first `after` ones that `predicate` accepts."""
        return wait_for(lambda: next((b for b in self.beacons()[after:] if predicate(b)), None), timeout,
                        interval=0.2, what=lambda: f"{what}; the demo's pages reported {self.beacons()[-6:]}")

    def notices(self):
        path = os.path.join(self.folder, "app", "stderr.txt")
        with open(path, encoding="utf-8", errors="replace") as f:
            return [l.split("download notice: ", 1)[1] for l in f.read().splitlines() if "download notice: " in l]

    def window(self):
        out = self.case.x.run_tool("xdotool", "search", "--onlyvisible", "--class", "Sanvir", check=False).split()
        return Window(self.case.x, int(out[0])) if out else None


class DemoTest(E2ETestCase):
    def shown_index(self, demo, after=0):
        return demo.wait_beacon(lambda b: b.get("event") == "index", "the demo's index", 40, after)

    def test_the_demo_offers_a_lesson_a_video_a_pdf_a_download_a_hand_off_and_a_permission_question(self):
        demo = Demo(self, "ar_SA.UTF-8")
        wait_for(lambda: demo.lines, 30, what="the demo's first line")
        self.assertIn("Started Sanvir", demo.lines[0])
        self.assertIn("stand-in", demo.lines[0])
        index = self.shown_index(demo)
        self.assertEqual((index["lang"], index["dir"]), ("ar", "rtl"), "Arabic under an Arabic LANG")
        self.assertEqual(sorted(index["cards"]), sorted(["lesson", "video", "pdf", "download", "outside",
                                                         "permission"]))
        win = wait_for(demo.window, 20, what="the demo's window")
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id), check=False)

        def looks_like_the_platform():
            shot, area = self.x.screenshot(), win.geometry()
            pixels = {shot.pixel(x, y) for y in range(area.y, area.y + 140, 2)
                      for x in range(area.x, area.x + area.width, 8)}
            return shot if BAND in pixels and shot.pixel(area.x + 10, area.y + 300) == PAPER else None
        wait_for(looks_like_the_platform, 20, interval=0.5, what="the index in the platform's colours").save_png(
            os.path.join(self.rundir, "demo-index.png"), self.x)
        # A normal window: framed by the window manager, not full screen.
        self.assertGreater(sum(win.frame_extents()), 0)

        def click(card):
            """Clicks the middle of the card, where the index last said it was."""
            latest = [b for b in demo.beacons() if b.get("event") == "index"][-1]
            x, y, w, h = latest["cards"][card]
            area = win.geometry()
            self.x.run_tool("xdotool", "mousemove", str(area.x + x + w // 2), str(area.y + y + h // 2),
                            "click", "1")

        def back_to_the_index():
            seen = len(demo.beacons())
            self.x.run_tool("xdotool", "key", "--clearmodifiers", "alt+Left")
            self.shown_index(demo, after=seen)

        with self.subTest("a lesson of the platform, in the window"):
            seen = len(demo.beacons())
            click("lesson")
            demo.wait_beacon(lambda b: b.get("event") == "lesson", "the lesson", after=seen)
            back_to_the_index()

        with self.subTest("the lesson's video plays in the window"):
            seen = len(demo.beacons())
            click("video")
            played = demo.wait_beacon(lambda b: b.get("event") == "video", "the video playing", 30, after=seen)
            self.assertEqual((played["playing"], played["width"], played["height"]), (True, 320, 180))
            self.x.screenshot(save_as=os.path.join(self.rundir, "demo-video.png"))
            back_to_the_index()

        with self.subTest("a PDF in the built-in viewer"):
            click("pdf")

            def the_viewer():
                # The viewer's own light toolbar at the top, the document's dark header below it.
                shot, area = self.x.screenshot(), win.geometry()
                top = colour_box(shot, area, HEADER, range(area.y, area.y + 20))
                below = colour_box(shot, area, HEADER, range(area.y + 40, area.y + 200, 2))
                return shot if top is None and below else None
            wait_for(the_viewer, 30, interval=0.3, what="the PDF in the viewer").save_png(
                os.path.join(self.rundir, "demo-pdf.png"), self.x)
            self.assertTrue(any(r["path"] == "/handout.pdf" and r["method"] == "GET" for r in demo.requests()))
            back_to_the_index()

        with self.subTest("a download saved into Downloads, with a notice"):
            name = "ملخص الدرس الأول.pdf"
            saved = os.path.join(demo.folder, "app", "downloads", name)
            click("download")
            wait_for(lambda: f"حُفظ {FSI}{name}{PDI} في التنزيلات" in demo.notices(), 20,
                     what=lambda: f"the download's notice; the notices so far: {demo.notices()}")
            with open(saved, "rb") as f:
                self.assertEqual(f.read(5), b"%PDF-")
            self.x.screenshot(save_as=os.path.join(self.rundir, "demo-download.png"))

        with self.subTest("a link to another site is handed to the browser"):
            click("outside")
            wait_for(lambda: "Handed to your browser: https://example.com/" in demo.text(), 20,
                     what=lambda: f"the hand-off told in the terminal; the demo printed:\n{demo.text()}")
            self.assertFalse([r for r in demo.requests() if r["host"] == "example.com"],
                             "the other site did not load in the window")

        with self.subTest("a permission question, answered with Allow"):
            seen = len(demo.beacons())
            click("permission")

            def question():
                # Its buttons once they take input (they are dimmed for a moment after it appears).
                shot, area = self.x.screenshot(), win.geometry()
                rows = range(area.y, area.y + 100)
                allow, block = colour_box(shot, area, ALLOW, rows), colour_box(shot, area, BLOCK, rows)
                return (allow, shot) if allow and block else None
            allow, shot = wait_for(question, 15, interval=0.2, what="the permission question")
            shot.save_png(os.path.join(self.rundir, "demo-question.png"), self.x)
            self.x.run_tool("xdotool", "mousemove", str((allow[0] + allow[2]) // 2),
                            str((allow[1] + allow[3]) // 2), "click", "1")
            answer = demo.wait_beacon(lambda b: b.get("event") == "answer", "the page's answer", after=seen)
            self.assertEqual(answer["outcome"], "granted")

        self.assertEqual(demo.stop(), 128 + signal.SIGTERM)

    def test_the_demo_speaks_english_under_any_other_language(self):
        for lang in ("C.UTF-8", "fr_FR.UTF-8"):
            with self.subTest(lang=lang):
                demo = Demo(self, lang)
                index = self.shown_index(demo)
                self.assertEqual((index["lang"], index["dir"], index["title"]),
                                 ("en", "ltr", "What the Sanvir application does"))
                demo.stop()
                shutil.rmtree(demo.folder)


class MakeDemoOnATerminalTest(TerminalCase):
    def test_ctrl_c_ends_make_demo_with_status_0(self):
        build = os.path.join(self.rundir, "build-run")
        term = self.make_run(f"BUILD_RUN={build}", "JOBS=3", target="demo")
        window = self.sanvir_window
        # Its build, then the demo's window on its first page.
        wait_for(lambda: (window() and "Started Sanvir" in term.text()) or term.exited(), 420,
                 what=lambda: f"the demo's window; make printed:\n{term.text()}")
        self.assertFalse(term.exited(), term.text())
        self.assert_ctrl_c_ends_it(term, window(),
                                   noise=("wait:", "No child processes", "Interrupt", "Error", "Traceback"))
