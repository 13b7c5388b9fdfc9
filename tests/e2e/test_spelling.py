"""Spell checking in text fields, in the user's languages where a dictionary is
installed (hunspell-en-us is among the test packages; no Arabic one is): a
misspelt word typed into a field gets the engine's red underline, and with no
dictionary for the user's language nothing is marked and nothing fails."""
import os

from harness import E2ETestCase, page, wait_for

FIELD = ("<textarea id='t' spellcheck='true' style='position:fixed;left:40px;top:40px;width:600px;"
         "height:120px;font-size:28px;background:#ffffff;color:#000000;border:0;outline:none'></textarea>")
SCRIPT = ("var t = document.getElementById('t'); t.focus();"
          "addEventListener('load', function () { report({event: 'ready'}); });"
          "t.addEventListener('input', function () { report({event: 'typed', value: t.value}); });")
TYPED = "the lesson is abuot fiqh "


def reddish(rgb):
    r, g, b = rgb
    return r > 180 and g < 110 and b < 110


class SpellingTest(E2ETestCase):
    lang = "en_US.UTF-8"

    def serve_field(self):
        self.platform.serve("/", page(FIELD, SCRIPT), host="sanvir.com")

    def type_into_field(self):
        self.serve_field()
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "ready"}, timeout=30)
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        self.x.run_tool("xdotool", "type", "--delay", "30", TYPED)
        self.platform.wait_beacon({"event": "typed", "value": TYPED})
        return app, win

    def marked(self, win):
        area = win.geometry()
        shot = self.x.screenshot()
        field = [(x, y) for y in range(area.y + 40, area.y + 160) for x in range(area.x + 40, area.x + 640, 1)]
        return shot, sum(1 for x, y in field if reddish(shot.pixel(x, y)))

    def test_misspelt_word_is_marked(self):
        app, win = self.type_into_field()
        shot, red = wait_for(lambda: (lambda s, n: (s, n) if n else None)(*self.marked(win)), 10,
                             interval=0.3, what="the misspelt word's underline")
        shot.save_png(os.path.join(self.rundir, "spelling.png"), self.x)
        self.assertGreater(red, 10)


class NoDictionarySpellingTest(SpellingTest):
    lang = "ar_SA.UTF-8"

    def test_misspelt_word_is_marked(self):
        app, win = self.type_into_field()
        # Checking would have marked the word by now (see the English case);
        # the page is settled once the typed text has been reported.
        wait_for(lambda: app.running(), 1)
        shot, red = self.marked(win)
        self.assertEqual(red, 0)
        self.assertNotIn("enchant", app.stderr().lower())


class SpellingInAFrameTest(SpellingTest):
    """The first field to take the focus may be a frame's: spelling is turned on
    from any document of the page, not only the top one."""

    def serve_field(self):
        self.platform.serve("/field", page(FIELD, SCRIPT), host="sanvir.com")
        self.platform.serve("/", page("<iframe src='/field' style='position:fixed;left:0;top:0;width:700px;"
                                      "height:220px;border:0'></iframe>"), host="sanvir.com")
