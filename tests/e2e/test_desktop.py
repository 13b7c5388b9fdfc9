"""What a learner meets besides the page: the mouse's history buttons, printing
to a file (its proposed name and folder, and a close of the window while the
dialog is open), the find bar's count and miss, and a form that posts to a new
tab. Input is the X server's own (XTEST through xdotool)."""
import os
import urllib.parse

from harness import E2ETestCase, page, wait_for

SHOWN = "addEventListener('pageshow', function () { report({event: 'shown', path: location.pathname}); });"


def choose_the_file_printer(x, dialog):
    """Picks the print dialog's only printer here, the file, as a user does: by
    its row, the first of the list; the dialog then shows the proposed name."""
    x.run_tool("xdotool", "windowactivate", "--sync", str(dialog.id))
    box = dialog.geometry()
    x.run_tool("xdotool", "mousemove", str(box.x + 80), str(box.y + 86))
    x.run_tool("xdotool", "click", "1")
    x.run_tool("xdotool", "mousemove", str(box.x + 5), str(box.y + 5))
    # The row in the theme's selection colour: the dialog has taken the click.
    wait_for(lambda: (lambda r, g, b: b > 180 and r < 120)(*x.screenshot().pixel(box.x + 400, box.y + 86)),
             10, what="the file printer to be selected")


class DesktopTest(E2ETestCase):
    lang = "en_US.UTF-8"

    def xdotool(self, *args):
        return self.x.run_tool("xdotool", *map(str, args))

    def start(self, body="", script="", title="Sanvir stand-in"):
        self.platform.serve("/", page(body, script + SHOWN, title=title), host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "shown", "path": "/"}, timeout=30)
        self.xdotool("windowactivate", "--sync", win.id)
        return app, win

    def dialogs(self, app, win):
        return [w for w in app.windows() if w != win]

    # ----- history buttons ---------------------------------------------------------------

    def test_mouse_buttons_8_and_9_go_back_and_forward(self):
        self.platform.serve("/second", page("", SHOWN), host="sanvir.com")
        app, win = self.start(script="addEventListener('keydown', function (e) {"
                                     " if (e.key === 'g') location.href = '/second'; });")
        area = win.geometry()
        self.xdotool("mousemove", area.x + area.width // 2, area.y + area.height // 2)
        # Without history the buttons do nothing, and the page stays.
        self.xdotool("click", "8")
        self.xdotool("key", "g")
        self.platform.wait_beacon({"event": "shown", "path": "/second"})
        for button, path in (("8", "/"), ("9", "/second"), ("8", "/")):
            mark = len(self.platform.beacons)
            self.xdotool("click", button)
            wait_for(lambda: any(b.get("event") == "shown" and b.get("path") == path
                                 for b in self.platform.beacons[mark:]), 10,
                     what=f"button {button} to show {path}")
        self.assertEqual(app.windows(), [win])

    # ----- printing ---------------------------------------------------------------------

    def test_print_to_file_proposes_the_title_in_the_documents_folder(self):
        app, win = self.start("<h1>الطهارة</h1>", title="درس: الطهارة / الفقه")
        self.xdotool("key", "ctrl+p")
        dialog = wait_for(lambda: self.dialogs(app, win), 20, what="the print dialog")[0]
        choose_the_file_printer(self.x, dialog)
        # The picture shows the proposed file ("…/documents/<title>.pdf").
        self.x.screenshot(save_as=os.path.join(self.rundir, "print-dialog.png"))
        self.xdotool("key", "Return")
        expected = os.path.join(app.documents_dir, "درس الطهارة الفقه.pdf")
        wait_for(lambda: os.path.exists(expected) and open(expected, "rb").read(5) == b"%PDF-", 30,
                 what=lambda: f"{expected}; documents: {os.listdir(app.documents_dir)}, "
                              f"home: {os.listdir(app.home)}")
        self.assertTrue(app.running())

    def test_closing_the_window_during_the_print_dialog_ends_with_status_0(self):
        app, win = self.start()
        self.xdotool("key", "ctrl+p")
        wait_for(lambda: self.dialogs(app, win), 20, what="the print dialog")
        win.close()
        self.assertEqual(app.wait_exit(15), 0, app.stderr()[-2000:])

    def test_closing_the_window_during_a_file_dialog_ends_with_status_0(self):
        app, win = self.start("<input type='file' id='f' style='position:fixed;left:0;top:0;"
                              "width:400px;height:200px'>")
        area = win.geometry()
        self.xdotool("mousemove", area.x + 100, area.y + 100)
        self.xdotool("click", "1")
        wait_for(lambda: self.dialogs(app, win), 20, what="the file dialog")
        win.close()
        self.assertEqual(app.wait_exit(15), 0, app.stderr()[-2000:])

    # ----- find bar ---------------------------------------------------------------------

    def bar_shot(self, win, name):
        area = win.geometry()
        shot = self.x.screenshot()
        shot.save_png(os.path.join(self.rundir, name), self.x)
        bar = [(x, y) for y in range(area.y + area.height - 50, area.y + area.height, 2)
               for x in range(area.x, area.x + area.width, 2)]
        page = [(x, y) for y in range(area.y, area.y + 200, 2) for x in range(area.x, area.x + area.width, 2)]
        red = sum(1 for p in bar if (lambda r, g, b: r > 150 and g < 80 and b < 80)(*shot.pixel(*p)))
        # The current match's orange, as the engine paints it over the page.
        current = sum(1 for p in page if (lambda r, g, b: r > 170 and 70 < g < 140 and b < 50)(*shot.pixel(*p)))
        # The count sits between the entry and the close button, at the bar's far end.
        status = bytes(b for (x, y) in bar if x > area.x + area.width - 220 for b in shot.pixel(x, y))
        return red, current, status

    def test_find_bar_counts_matches_and_marks_a_miss(self):
        app, win = self.start("<p style='font-size:32px'>needle one needle two needle three</p>")
        self.xdotool("key", "ctrl+f")
        self.xdotool("type", "needle")
        first = wait_for(lambda: (lambda s: s if s[1] else None)(self.bar_shot(win, "find-1-of-3.png")),
                         10, interval=0.3, what="the current match in its colour")
        self.assertEqual(first[0], 0, "a hit is not shown as a miss")
        # Stepping on: 2 of 3, 3 of 3, then round to 1 of 3 again. The status
        # text differs at each step and comes back to the first picture.
        statuses = [first[2]]
        for n in (2, 3, 1):
            self.xdotool("key", "Return")
            shot = wait_for(lambda: (lambda s: s if s[2] != statuses[-1] else None)(
                self.bar_shot(win, f"find-step-{n}.png")), 10, interval=0.3, what=f"the count to show {n}")
            self.assertGreater(shot[1], 0)
            statuses.append(shot[2])
        self.assertEqual(len(set(statuses[:3])), 3, "each of the three matches has its own count")
        self.assertEqual(statuses[3], statuses[0], "after the last match the count is 1 again")
        self.xdotool("type", "zzz")
        miss = wait_for(lambda: (lambda s: s if s[0] else None)(self.bar_shot(win, "find-miss.png")),
                        10, interval=0.3, what="the entry in the error style")
        self.assertEqual(miss[1], 0, "no match is marked on a miss")

    def test_find_bar_close_button_closes_it(self):
        app, win = self.start("<p>needle</p>")
        full = win.geometry()
        self.xdotool("key", "ctrl+f")
        self.xdotool("type", "needle")
        shot = wait_for(lambda: (lambda s: s if s[1] else None)(self.bar_shot(win, "find-open.png")),
                        10, interval=0.3, what="the find bar")
        # The close button is the bar's last widget: at its far end (right, in English).
        self.xdotool("mousemove", full.x + full.width - 22, full.y + full.height - 20)
        self.xdotool("click", "1")
        wait_for(lambda: self.bar_shot(win, "find-closed.png")[1] == 0, 10, what="the bar to close")
        self.xdotool("key", "k")

    # ----- a form posting to a new tab --------------------------------------------------

    def test_post_form_with_target_blank_reaches_the_platform_with_its_body(self):
        self.platform.serve("/submit", page("<p>received</p>", "report({event: 'posted'});"), host="sanvir.com")
        app, win = self.start(
            "<form method='post' action='https://sanvir.com/submit' target='_blank'>"
            "<input type='hidden' name='lesson' value='الفقه'><input type='hidden' name='n' value='3'>"
            "<button style='position:fixed;left:0;top:0;width:400px;height:200px'>send</button></form>")
        area = win.geometry()
        self.xdotool("mousemove", area.x + 100, area.y + 100)
        self.xdotool("click", "1")
        self.platform.wait_beacon({"event": "posted"})
        posts = [r for r in self.platform.requests if r["path"] == "/submit"]
        self.assertEqual([r["method"] for r in posts], ["POST"])
        self.assertEqual(urllib.parse.parse_qs(posts[0]["body"]), {"lesson": ["الفقه"], "n": ["3"]})
        self.assertEqual(app.windows(), [win])
        self.assertEqual(app.handler_calls(), [])
