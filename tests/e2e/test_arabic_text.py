"""Quranic and classical Arabic as a learner reads it: the ornate parentheses
around a verse (U+FD3E, U+FD3F) and a fully vocalised verse in the mushaf's
spelling come out of the installed faces with real glyphs, on screen and in a
printed PDF, and the built-in pages' font list puts Amiri to work.

The page paints each code point of the verse alone on a canvas and compares the
picture with that of a private-use code point, which no face has: a code point
painted exactly like it is one the engine found no glyph for. A control run,
whose fontconfig leaves the Arabic faces out, shows that the measure sees such
code points. The screen and the first printed page are kept in the run folder
(verse.png, printed.png)."""
import json
import os
import re
import subprocess
import unicodedata

from harness import E2ETestCase, page, wait_for
from harness.case import REPO_ROOT
from test_desktop import choose_the_file_printer

# Al-Baqarah 2:2 as the mushaf writes it: alef wasla, the superscript alef, the
# small high three dots of a pause, every vowel and shadda written.
VERSE = "ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ ۛ فِيهِ ۛ هُدًى لِّلْمُتَّقِينَ"
QUOTED = "\ufd3e" + VERSE + "\ufd3f"
MISSING = "\ue000"   # private use: no face has it
# What Debian's system face (DejaVu Sans) lacks of QUOTED: without the Arabic
# faces these are the gaps.
GAPS = {0xFD3E, 0xFD3F, 0x0671, 0x06DB}

# The platform's lesson style names no Arabic face, so its verse comes from
# whatever faces the machine has.
LESSON_FONT = "'Segoe UI', Tahoma, Arial, sans-serif"
STYLE = ("<style>body { margin: 0; background: #ffffff; color: #000000; }"
         f" .verse {{ font-family: {LESSON_FONT}; font-size: 40px; line-height: 2; padding: 24px 40px; }}</style>")


def builtin_font():
    """The font list of the built-in pages (loading, unreachable platform), as
    the asset table carries them."""
    stacks = set()
    for name in ("index.html", "unreachable.html"):
        with open(os.path.join(REPO_ROOT, "frontend", name), encoding="utf-8") as f:
            stacks.update(v for v in re.findall(r"font-family:\s*([^;]+);", f.read()) if v != "inherit")
    assert len(stacks) == 1, f"the built-in pages name different font lists: {stacks}"
    return stacks.pop()


MEASURE = r"""
var MISSING = %(missing)s, QUOTED = %(quoted)s, FONTS = %(fonts)s;
function picture(text, family) {
  var c = document.createElement('canvas');
  c.width = 200; c.height = 160;
  var g = c.getContext('2d');
  g.font = '64px ' + family;
  g.direction = 'rtl';
  g.textAlign = 'center';
  g.fillStyle = '#000';
  g.fillText(text, 100, 110);
  return g.getImageData(0, 0, c.width, c.height).data;
}
function same(a, b) {
  for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
function ink(a) { var n = 0; for (var i = 3; i < a.length; i += 4) if (a[i]) n++; return n; }
function line(text, family) {
  // The whole verse on one line, wide enough for any face.
  var c = document.createElement('canvas');
  c.width = 1600; c.height = 120;
  var g = c.getContext('2d');
  g.font = '48px ' + family; g.direction = 'rtl'; g.fillText(text, 1580, 80);
  return g.getImageData(0, 0, c.width, c.height).data;
}
addEventListener('load', function () {
  var result = {event: 'glyphs', stacks: {}};
  Object.keys(FONTS).forEach(function (name) {
    var family = FONTS[name], box = picture(MISSING, family), seen = {}, gaps = [];
    Array.from(QUOTED).forEach(function (ch) {
      if (ch === ' ' || seen[ch]) return;
      seen[ch] = true;
      var p = picture(ch, family);
      if (same(p, box) || !ink(p)) gaps.push(ch.codePointAt(0));
    });
    result.stacks[name] = {gaps: gaps, as_amiri: same(line(QUOTED, family), line(QUOTED, 'Amiri'))};
  });
  report(result);
});
"""


def lesson():
    fonts = {"lesson": LESSON_FONT, "built-in pages": builtin_font()}
    script = MEASURE % {"missing": json.dumps(MISSING), "quoted": json.dumps(QUOTED), "fonts": json.dumps(fonts)}
    return page(f"<p class='verse'>{QUOTED}</p>", script, title="آية الطهارة", head=STYLE)


def hexes(cps):
    return ", ".join("U+%04X" % cp for cp in sorted(cps))


class ArabicTextTest(E2ETestCase):
    lang = "ar_SA.UTF-8"

    def xdotool(self, *args):
        return self.x.run_tool("xdotool", *map(str, args))

    def measure(self, extra_env=None):
        self.platform.serve("/", lesson(), host="sanvir.com")
        app = self.launch(extra_env=extra_env)
        win = app.wait_window()
        result = self.platform.wait_beacon({"event": "glyphs"}, timeout=40)
        return app, win, result["stacks"]

    def print_to_file(self, app, win):
        """Ctrl+P, the file printer picked by its row as a user does, Return: the
        PDF the dialog proposes in the documents folder, once it is complete."""
        self.xdotool("windowactivate", "--sync", win.id)
        self.xdotool("key", "ctrl+p")
        dialog = wait_for(lambda: [w for w in app.windows() if w != win], 20, what="the print dialog")[0]
        choose_the_file_printer(self.x, dialog)
        self.xdotool("key", "Return")
        pdf = os.path.join(app.documents_dir, "آية الطهارة.pdf")

        def complete():
            if not os.path.exists(pdf):
                return False
            with open(pdf, "rb") as f:
                return f.read().rstrip().endswith(b"%%EOF")
        wait_for(complete, 30, what=lambda: f"{pdf}; documents: {os.listdir(app.documents_dir)}")
        return pdf

    def test_verse_and_ornate_parentheses_have_real_glyphs_on_screen_and_in_print(self):
        app, win, stacks = self.measure()
        self.x.screenshot(save_as=os.path.join(self.rundir, "verse.png"))
        for name, found in stacks.items():
            with self.subTest(font=name):
                self.assertEqual(found["gaps"], [], f"drawn without a glyph: {hexes(found['gaps'])}")
        # The built-in pages name Amiri first: it draws their Arabic.
        self.assertTrue(stacks["built-in pages"]["as_amiri"], stacks)

        pdf = self.print_to_file(app, win)
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf,
                        os.path.join(self.rundir, "printed")], check=True, timeout=60)
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, check=True,
                              timeout=60).stdout
        # The text layer carries letters in their presentation forms; a shadda
        # shares its glyph with the vowel after it and is not given back as a
        # code point of its own.
        printed = {ord(c) for c in unicodedata.normalize("NFKC", text)}
        wanted = {ord(c) for c in QUOTED} - {ord(" "), 0x0651}
        self.assertEqual(wanted - printed, set(), f"missing from the PDF's text: {hexes(wanted - printed)}")

    def test_the_measure_sees_the_gaps_when_the_arabic_faces_are_left_out(self):
        # The faces are left out in the user's own font settings, which the
        # engine's sandbox shows its web processes (a file elsewhere, named by
        # FONTCONFIG_FILE, would not be there for them).
        conf = os.path.join(self.rundir, "run0", "home", ".config", "fontconfig", "fonts.conf")
        os.makedirs(os.path.dirname(conf))
        faces = ("/usr/share/fonts/opentype/fonts-hosny-amiri", "/usr/share/fonts/truetype/noto")
        with open(conf, "w") as f:
            f.write("<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig><selectfont><rejectfont>"
                    + "".join(f"<glob>{d}/*</glob>" for d in faces) + "</rejectfont></selectfont></fontconfig>")
        _, _, stacks = self.measure()
        self.x.screenshot(save_as=os.path.join(self.rundir, "verse-without-faces.png"))
        for name, found in stacks.items():
            with self.subTest(font=name):
                self.assertEqual(set(found["gaps"]), GAPS, hexes(found["gaps"]))
        self.assertFalse(stacks["built-in pages"]["as_amiri"])
