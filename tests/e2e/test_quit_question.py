"""A close of the window while a download is still running asks first: quit
anyway (the download is cancelled) or keep waiting; a download that ends while
the question is up lets the close go ahead. With nothing downloading the window
closes at once, and SIGTERM ends the application as ever."""
import os
import signal

from harness import E2ETestCase, Response, page, wait_for

SIZE = 20 * 1024 * 1024
RATE = 320 * 1024   # bytes a second: the whole file would take a minute


def attachment(name, body, rate=None):
    return Response(body, content_type="application/octet-stream", rate=rate,
                    headers=[("Content-Disposition", f'attachment; filename="{name}"')])


class QuitQuestionTest(E2ETestCase):
    def start_download(self, path="/big.bin", body=None, rate=RATE):
        self.platform.serve(path, attachment(os.path.basename(path), body or bytes(SIZE), rate),
                            host="sanvir.com")
        self.platform.serve("/", page("<p>downloads</p>", f"""
addEventListener('load', function () {{
  report({{event: 'load'}});
  location.href = '{path}';
}});"""), host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        self.home_loaded()
        self.platform.wait_request(lambda r: r["path"] == path)
        return app, win

    def partial_bytes(self, app):
        total = 0
        for name in os.listdir(app.download_dir):
            total += os.path.getsize(os.path.join(app.download_dir, name))
        return total

    def question(self, app, win):
        others = wait_for(lambda: [w for w in app.windows() if w != win], 10, what="the question's window")
        self.assertEqual(len(others), 1)
        return others[0]

    def answer(self, question, which):
        """Clicks Quit (the red button) or Keep waiting (the other one, beside it)."""
        area = question.geometry()
        shot = self.x.screenshot()
        reds = [(x, y) for y in range(area.y, area.y + area.height, 2) for x in range(area.x, area.x + area.width, 2)
                if (lambda p: p[0] > 0xb0 and p[1] < 0x50 and p[2] < 0x50)(shot.pixel(x, y))]
        self.assertTrue(reds, "the Quit button on screen")
        x = (min(p[0] for p in reds) + max(p[0] for p in reds)) // 2
        y = (min(p[1] for p in reds) + max(p[1] for p in reds)) // 2
        if which == "keep waiting":
            x = area.x + area.width - (x - area.x)
        self.x.run_tool("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")

    def test_close_during_a_download_asks_first(self):
        app, win = self.start_download()
        wait_for(lambda: self.partial_bytes(app) > 0, 15, what="the download under way")
        win.close()
        question = self.question(app, win)
        self.x.screenshot(save_as=os.path.join(app.rundir, "question.png"))

        self.answer(question, "keep waiting")
        wait_for(lambda: app.windows() == [win], 10, what="the question gone, the window kept")
        self.assertTrue(app.running())
        so_far = self.partial_bytes(app)
        wait_for(lambda: self.partial_bytes(app) > so_far, 10, what="the download going on")

        win.close()
        question = self.question(app, win)
        self.answer(question, "quit")
        self.assertEqual(app.wait_exit(15), 0)
        self.assertLess(self.partial_bytes(app), SIZE, "the download was cancelled, not finished")

    def test_the_close_goes_ahead_when_the_download_ends_while_the_question_is_up(self):
        body = bytes(320 * 1024)
        app, win = self.start_download("/medium.bin", body, rate=32 * 1024)   # ten seconds
        wait_for(lambda: self.partial_bytes(app) > 0, 15, what="the download under way")
        win.close()
        self.question(app, win)
        self.assertEqual(app.wait_exit(30), 0)
        path = os.path.join(app.download_dir, "medium.bin")
        self.assertEqual(os.path.getsize(path), len(body), "the download finished before the window went")

    def test_no_question_once_the_download_has_finished(self):
        app, win = self.start_download("/small.txt", b"small\n", rate=None)
        path = os.path.join(app.download_dir, "small.txt")
        wait_for(lambda: os.path.isfile(path) and open(path, "rb").read() == b"small\n", 15,
                 what="the download landed")
        win.close()
        self.assertEqual(app.wait_exit(15), 0)

    def test_sigterm_during_a_download_ends_without_a_question(self):
        app, win = self.start_download()
        wait_for(lambda: self.partial_bytes(app) > 0, 15, what="the download under way")
        app.signal(signal.SIGTERM)
        self.assertEqual(app.wait_exit(15), 0)


class ArabicQuitQuestionTest(QuitQuestionTest):
    lang = "ar_SA.UTF-8"

    def test_the_question_is_in_arabic_right_to_left(self):
        app, win = self.start_download()
        wait_for(lambda: self.partial_bytes(app) > 0, 15, what="the download under way")
        win.close()
        question = self.question(app, win)
        self.x.screenshot(save_as=os.path.join(app.rundir, "question-arabic.png"))
        # Right to left: Keep waiting, the first answer, stands on the right, so Quit is on the left.
        area = question.geometry()
        shot = self.x.screenshot()
        reds = [x for y in range(area.y, area.y + area.height, 2) for x in range(area.x, area.x + area.width, 2)
                if (lambda p: p[0] > 0xb0 and p[1] < 0x50 and p[2] < 0x50)(shot.pixel(x, y))]
        self.assertLess(max(reds), area.x + area.width // 2 + 4)
        self.answer(question, "quit")
        self.assertEqual(app.wait_exit(15), 0)

    # The other scenarios are the same whatever the language.
    test_close_during_a_download_asks_first = None
    test_no_question_once_the_download_has_finished = None
    test_the_close_goes_ahead_when_the_download_ends_while_the_question_is_up = None
    test_sigterm_during_a_download_ends_without_a_question = None
