"""The window's bars (the permission question, the not-responding bar, the
find bar) for a person on the keyboard and for a screen reader: each has a
role a screen reader reads out when it appears, with its text as its name; F6
goes round the page and the bars on screen, Escape on the question refuses it
for now, the focus comes back to the page, and what has the focus is what the
accessibility bus reports. A focused button has a ring that shows."""
import os
import time

from asking import AskingCase
from harness import holds_for, page, wait_for
from harness.atspi import AT_BRIDGE_ON, AtSpi
from test_recovery import HANGING_PAGE

FOCUS_RING = (0xff, 0xd2, 0x4a)
QUESTION = "https://sanvir.com wants to send you notifications."
LOCATION = "https://sanvir.com wants to know your location."
HANG = "This page is not responding. You can wait for it or reload it."
PAGE_TITLE = "Sanvir stand-in"


def shown(e, role, name):
    return e["type"] == "object:state-changed:showing" and e["detail1"] and e["role"] == role and e["name"] == name


class BarsCase(AskingCase):
    def heard(self, app):
        self.ax = AtSpi(app, os.path.join(self.rundir, "atspi.log"))
        self.addCleanup(self.ax.close)
        return self.ax

    def start_heard(self, **kw):
        app, win, me = self.start(extra_env=AT_BRIDGE_ON, **kw)
        self.heard(app)
        return app, win, me

    def wait_shown(self, role, name, since=0):
        """The bar's appearance as a screen reader hears it: its role and name
        coming on screen."""
        return wait_for(lambda: next((e for e in self.ax.events(since) if shown(e, role, name)), None), 15,
                        interval=0.2, what=lambda: f"the {role} '{name}' announced; heard: "
                        f"{[(e['type'], e['role'], e['name']) for e in self.ax.events(since)][-8:]}; "
                        f"on screen: {[(n['role'], n['name'], n['states']) for n in self.ax.tree() if n['role'] == role]}; "
                        f"the page's last beacons: {self.platform.beacons[-4:]}")

    def wait_focus_on(self, role, name, what):
        return self.ax.wait_focus(lambda f: f["role"] == role and f["name"] == name, what=what)

    def wait_focus_on_page(self, what):
        # The view, named by the page's title: the engine's document sends no focus of its own.
        return self.ax.wait_focus(lambda f: f["role"] != "push button" and f["name"] == PAGE_TITLE, what=what)

    def ring_around(self, box, shot):
        """Pixels of the focus ring's colour just around a widget's box
        (x, y, width, height on the screen)."""
        x, y, w, h = box
        return sum(1 for yy in range(y - 6, y + h + 6) for xx in range(x - 6, x + w + 6)
                   if shot.pixel(xx, yy) == FOCUS_RING)


class PermissionBarTest(BarsCase):
    def test_the_question_is_read_out_f6_reaches_it_and_escape_refuses_it_for_now(self):
        app, win, me = self.start_heard()
        self.key("n")
        bar = self.wait_shown("alert", QUESTION)
        self.assertIn("showing", bar["states"])
        allow, block, shot = self.wait_question(win)
        # Escape in the page is the page's: the question stays.
        self.key("Escape")
        holds_for(lambda: self.buttons(win), 1, interval=0.2, what="the question still there after Escape in the page")
        # F6: straight to the question's Block (the safe answer), with a ring that shows.
        self.key("F6")
        self.wait_focus_on("push button", "Block", "the focus on Block after F6")
        button = next(n for n in self.ax.tree() if n["role"] == "push button" and n["name"] == "Block")
        ring = wait_for(lambda: self.ring_around(button["box"], self.x.screenshot()), 5, interval=0.2,
                        what="the focus ring around Block")
        self.x.screenshot(save_as=os.path.join(self.rundir, "question-focused.png"))
        self.assertGreater(ring, 2 * (button["box"][2] + button["box"][3]), "a ring all round, not a dot")
        # F6 again: back to the page; Shift+F6 the other way round: the question again.
        self.key("F6")
        self.wait_focus_on_page("the focus back on the page after a second F6")
        self.key("shift+F6")
        self.wait_focus_on("push button", "Block", "the focus on Block after Shift+F6")
        # Tab goes on to Allow, and Escape from there refuses too.
        self.key("shift+Tab")
        self.wait_focus_on("push button", "Allow", "the focus on Allow after Shift+Tab")
        self.key("Escape")
        self.assertEqual(self.wait_answer(me, "notifications"), "denied")
        wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        self.wait_focus_on_page("the focus back on the page after Escape")
        # For now only: asked again, the question comes again.
        since = len(self.ax.events())
        self.key("n")
        self.wait_shown("alert", QUESTION, since)
        allow, block, _ = self.wait_question(win)
        self.click(allow)
        self.assertEqual(self.wait_answer(me, "notifications", 2), "granted")

    def test_escape_refuses_at_once_but_not_with_a_key_held_from_before(self):
        app, win, me = self.start_heard()
        self.key("n")
        self.wait_shown("alert", QUESTION)
        # At once after it appeared, well inside the buttons' inert time: F6
        # moves the focus and Escape refuses, a refusal being safe.
        self.key("F6")
        self.key("Escape")
        self.assertEqual(self.wait_answer(me, "notifications"), "denied")
        self.assertNotIn("input from before", app.stderr())
        wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        # Two questions in turn. Escape held down on the first refuses it; the
        # second comes into the same bar, read out as new, and the held key's
        # repeats leave it alone; a fresh press refuses it.
        since = len(self.ax.events())
        self.key("n")
        self.key("l")
        self.wait_shown("alert", QUESTION, since)
        self.wait_question(win)
        self.key("F6")
        self.wait_focus_on("push button", "Block", "the focus on Block")
        self.x.run_tool("xdotool", "keydown", "Escape")
        try:
            self.assertEqual(self.wait_answer(me, "notifications", 2), "denied")
            self.wait_shown("alert", LOCATION, since)
            self.x.run_tool("xdotool", "keydown", "Escape")   # a repeat: no release between
            holds_for(lambda: not self.answers(me, "location"), 1.5, interval=0.2,
                      what="no answer to the second question from the held Escape")
        finally:
            self.x.run_tool("xdotool", "keyup", "Escape")
        self.key("Escape")
        self.assertEqual(self.wait_answer(me, "location"), "denied")
        self.wait_focus_on_page("the focus back on the page")


class GivenBackKeyTest(BarsCase):
    # The page takes 800 ms over a Return or an Escape: the engine gives the key
    # back (the page did not take it) long after it was released, and after F6
    # has moved the keyboard to the question.
    BUSY = """
addEventListener('keydown', function (e) {
  if (e.key === 'Enter' || e.key === 'Escape') {
    var t = performance.now();
    while (performance.now() - t < 800) {}
    report({event: 'busy-done', key: e.key});
  }
  if (e.key === 'x') report({event: 'x'});
});"""

    def test_a_key_the_page_was_busy_with_stays_the_pages_after_f6(self):
        app, win, me = self.start(script=self.BUSY)
        self.key("n")
        self.wait_question(win)
        self.key("Return")
        self.key("F6")
        self.platform.wait_beacon({"event": "busy-done"})
        # Not the question's: the Return was pressed in the page.
        holds_for(lambda: not self.answers(me, "notifications"), 1.5, interval=0.1,
                  what=lambda: f"no answer from the page's Return; got {self.answers(me, 'notifications')}")
        # And the page's next key reaches it.
        self.key("F6")
        self.key("x")
        self.platform.wait_beacon({"event": "x"}, timeout=10)
        self.assertTrue(self.buttons(win), "the question is still there")

    def test_escape_given_back_by_the_page_leaves_the_next_question_one_press_to_refuse(self):
        app, win, me = self.start(script=self.BUSY)
        # The page does not take it: the engine gives it back, after its release.
        self.key("Escape")
        self.platform.wait_beacon({"event": "busy-done", "key": "Escape"})
        self.key("n")
        self.wait_question(win)
        self.key("F6")
        self.key("Escape")
        self.assertEqual(self.wait_answer(me, "notifications"), "denied")


class FindAndQuestionTest(BarsCase):
    def test_f6_goes_round_the_page_the_question_and_the_find_bar(self):
        app, win, me = self.start_heard()
        self.key("n")
        self.wait_shown("alert", QUESTION)
        self.wait_question(win)
        since = len(self.ax.events())
        self.key("ctrl+f")
        self.wait_shown("info bar", "Find in page", since)
        self.wait_focus_on("text", "Search", "the focus in the find entry")
        # Round: find bar -> page -> question -> find bar; backwards the other way.
        for key, where in (("F6", "page"), ("F6", "Block"), ("F6", "Search"),
                           ("shift+F6", "Block"), ("shift+F6", "page"), ("shift+F6", "Search")):
            with self.subTest(key=key, to=where):
                self.key(key)
                if where == "page":
                    self.wait_focus_on_page(f"the focus on the page after {key}")
                else:
                    self.wait_focus_on("push button" if where == "Block" else "text", where,
                                       f"the focus on {where} after {key}")
        # Escape in the find bar closes it; the question stays, the page gets the focus.
        self.key("Escape")
        self.wait_focus_on_page("the focus back on the page after Escape in the find bar")
        self.assertTrue(self.buttons(win), "the question is still there")
        # Escape on the question, with the find bar open, refuses the question only.
        self.key("ctrl+f")
        self.wait_focus_on("text", "Search", "the focus in the find entry")
        self.key("F6")
        self.key("F6")
        self.wait_focus_on("push button", "Block", "the focus on Block")
        self.key("Escape")
        self.assertEqual(self.wait_answer(me, "notifications"), "denied")
        self.wait_focus_on_page("the focus back on the page")
        bar = next(n for n in self.ax.tree() if n["role"] == "info bar" and n["name"] == "Find in page")
        self.assertIn("showing", bar["states"], "the find bar stays open")


class FindButtonsTest(BarsCase):
    def test_previous_and_next_beside_the_count_step_through_the_matches(self):
        self.platform.serve("/", page("<p style='font-size:32px'>needle one needle two needle three</p>",
                                      "addEventListener('load', function () { report({event: 'load'}); });"),
                            host="sanvir.com")
        app = self.launch(extra_env=AT_BRIDGE_ON)
        win = app.wait_window()
        self.home_loaded()
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        self.heard(app)
        self.key("ctrl+f")
        self.wait_focus_on("text", "Search", "the focus in the find entry")
        self.x.run_tool("xdotool", "type", "needle")

        def count():
            bar = [n for n in self.ax.tree() if n["path"][:-1] == self.find_bar["path"]]
            return next((n["name"] for n in bar if n["role"] == "label"), None)

        self.find_bar = self.ax.find("info bar", name="Find in page", showing=True)
        wait_for(lambda: count() == "1 of 3", 10, interval=0.2, what=lambda: f"1 of 3; the count says {count()!r}")
        buttons = {n["name"]: n for n in self.ax.tree() if n["role"] == "push button"
                   and n["path"][:-1] == self.find_bar["path"]}
        self.assertLess(buttons["Previous match"]["box"][0], buttons["Next match"]["box"][0])
        self.x.screenshot(save_as=os.path.join(self.rundir, "find-buttons.png"))
        for button, then in (("Next match", "2 of 3"), ("Next match", "3 of 3"), ("Next match", "1 of 3"),
                             ("Previous match", "3 of 3"), ("Previous match", "2 of 3")):
            with self.subTest(button=button, then=then):
                x, y, w, h = buttons[button]["box"]
                self.x.run_tool("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
                wait_for(lambda: count() == then, 10, interval=0.2,
                         what=lambda: f"{then} after {button}; the count says {count()!r}")
        # A click leaves the keyboard in the entry: Return goes on from there.
        self.key("Return")
        wait_for(lambda: count() == "3 of 3", 10, interval=0.2, what=lambda: f"3 of 3; {count()!r}")


class HangBarTest(BarsCase):
    def test_the_not_responding_bar_is_read_out_and_f6_reaches_it(self):
        self.platform.serve("/go", "wait", host="sanvir.com")
        self.platform.serve("/", HANGING_PAGE, host="sanvir.com")
        app = self.launch(extra_env=AT_BRIDGE_ON)
        win = app.wait_window()
        self.heard(app)
        self.platform.wait_beacon({"event": "hanging"})
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        self.wait_shown("info bar", HANG)
        self.key("F6")
        self.wait_focus_on("push button", "Wait", "the focus on Wait after F6")
        button = next(n for n in self.ax.tree() if n["role"] == "push button" and n["name"] == "Wait")
        wait_for(lambda: self.ring_around(button["box"], self.x.screenshot()), 5, interval=0.2,
                 what="the focus ring around Wait")
        self.x.screenshot(save_as=os.path.join(self.rundir, "hang-bar-focused.png"))
        self.key("F6")
        self.ax.wait_focus(lambda f: f["role"] != "push button" and f["pid"] == app.pid,
                           what="the focus back on the page")
