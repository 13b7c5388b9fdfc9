"""The notice at the foot of the window when a download ends: "Saved <name> in
Downloads" with Open and Show in folder for that one file, or why it failed. It
goes by itself after a few seconds and never takes the keyboard from the page."""
import os
import threading
import urllib.parse

from harness import E2ETestCase, Response, page, wait_for
from harness.app import HANDLER_MIME_TYPES

OPEN = (0xb3, 0x87, 0x3a)     # the notice's Open button
SHOW = (0x3f, 0x54, 0x59)     # its Show in folder button
FAILED = (0x4a, 0x1f, 0x1f)   # the notice of a failed download
FSI, PDI = "\u2068", "\u2069"
SHOWN_SECONDS = 8

# The platform page: each key it receives is reported; the key "d" (or the load,
# with ?auto) starts a download of /file in a frame.
PAGE = page("<p>downloads</p>", """
function start() {
  var f = document.createElement('iframe');
  f.src = '/file';
  document.body.appendChild(f);
}
addEventListener('keydown', function (e) {
  report({event: 'key', key: e.key});
  if (e.key === 'd') start();
});
addEventListener('load', function () { report({event: 'ready'}); });
""")


def attachment(name, body, pause=None):
    header = "attachment; filename*=UTF-8''" + urllib.parse.quote(name, safe="")
    return Response(body, content_type="application/octet-stream",
                    headers=[("Content-Disposition", header)], pause=pause)


def colour_box(shot, area, colour):
    """The box (x0, y0, x1, y1) of `colour`'s pixels in the lowest 120 pixels of
    `area`, or None."""
    xs, ys = [], []
    for y in range(max(area.y, area.y + area.height - 120), area.y + area.height):
        for x in range(area.x, area.x + area.width, 2):
            if shot.pixel(x, y) == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if len(xs) > 20 else None


class NoticeCase(E2ETestCase):
    """What the notice's scenarios share (no scenarios of its own)."""

    def notices(self, app):
        return [l.split("download notice: ", 1)[1] for l in app.stderr().splitlines() if "download notice: " in l]

    def boxes(self, win, *colours):
        shot = self.x.screenshot()
        area = win.geometry()
        found = [colour_box(shot, area, c) for c in colours]
        return (found, shot) if all(found) else None

    def key(self, k):
        self.x.run_tool("xdotool", "key", "--clearmodifiers", k)

    def typed(self, k, what):
        """Types `k` and waits for the page to report it: the page has the keyboard."""
        before = len([b for b in self.platform.beacons if b.get("event") == "key" and b.get("key") == k])
        self.key(k)
        wait_for(lambda: len([b for b in self.platform.beacons
                              if b.get("event") == "key" and b.get("key") == k]) > before, 10,
                 what=f"the key {k!r} at the page {what}")

    def click(self, box):
        self.x.run_tool("xdotool", "mousemove", str((box[0] + box[2]) // 2), str((box[1] + box[3]) // 2),
                        "click", "1")


class DownloadNoticeTest(NoticeCase):
    lang = "en_US.UTF-8"

    def test_a_finished_download_is_told_with_open_and_show_in_folder_and_goes_by_itself(self):
        self.platform.serve("/", PAGE, host="sanvir.com")
        self.platform.serve("/file", attachment("notes.pdf", b"%PDF-1.4\n% lesson notes\n"), host="sanvir.com")
        app = self.launch(handler_mime_types=HANDLER_MIME_TYPES + ("application/pdf", "inode/directory"))
        win = app.wait_window()
        self.platform.wait_beacon({"event": "ready"})
        self.typed("d", "before the download")
        saved = os.path.join(app.download_dir, "notes.pdf")

        wait_for(lambda: f"Saved {FSI}notes.pdf{PDI} in Downloads" in self.notices(app), 20,
                 what=lambda: f"the notice of the saved file; the notices so far: {self.notices(app)}")
        (open_box, show_box), shot = wait_for(lambda: self.boxes(win, OPEN, SHOW), 5, interval=0.2,
                                              what="the notice's Open and Show in folder on screen")
        shot.save_png(os.path.join(app.rundir, "download-notice.png"), self.x)
        self.assertTrue(os.path.isfile(saved))
        # The notice took no focus: the page still gets the keys.
        self.typed("k", "while the notice is shown")

        # Open hands that one file to its default program, Show in folder its
        # folder (no file manager answers on this bus: the folder is opened).
        self.click(open_box)
        wait_for(lambda: [a for _, a in app.handler_calls()] == [saved], 10,
                 what=lambda: f"{saved} at the default handler; it got {app.handler_calls()}")
        self.click(show_box)
        wait_for(lambda: [a for _, a in app.handler_calls()] == [saved, app.download_dir], 10,
                 what=lambda: f"{app.download_dir} at the default handler; it got {app.handler_calls()}")
        # Neither click took the keyboard from the page.
        self.typed("j", "after Open and Show in folder")

        wait_for(lambda: self.boxes(win, OPEN) is None and self.boxes(win, SHOW) is None, SHOWN_SECONDS + 5,
                 interval=0.3, what="the notice gone by itself")
        self.assertIn("gone", self.notices(app))
        self.typed("l", "after the notice went")
        self.assertEqual([a for _, a in app.handler_calls()], [saved, app.download_dir])


class FailedDownloadNoticeTest(NoticeCase):
    lang = "ar_SA.UTF-8"

    def test_a_failed_download_says_why_without_buttons(self):
        cut = threading.Event()
        self.addCleanup(cut.set)
        size = 1024 * 1024
        self.platform.serve("/", PAGE, host="sanvir.com")
        self.platform.serve("/file", attachment("notes.pdf", b"x" * size, pause=(size // 4, cut, "cut")),
                            host="sanvir.com")
        app = self.launch(handler_mime_types=HANDLER_MIME_TYPES + ("application/pdf", "inode/directory"))
        win = app.wait_window()
        self.platform.wait_beacon({"event": "ready"})
        self.typed("d", "before the download")
        wait_for(lambda: os.path.exists(os.path.join(app.download_dir, "notes.pdf.wkdownload")), 20,
                 what="the download under way")
        cut.set()
        why = f"تعذّر تنزيل {FSI}notes.pdf{PDI}: انقطع الاتصال أو رفضه الخادم"
        wait_for(lambda: why in self.notices(app), 20,
                 what=lambda: f"the notice of the failed download; the notices so far: {self.notices(app)}")
        _, shot = wait_for(lambda: self.boxes(win, FAILED), 5, interval=0.2, what="the failure's notice on screen")
        shot.save_png(os.path.join(app.rundir, "download-failed-notice.png"), self.x)
        self.assertIsNone(self.boxes(win, OPEN))
        self.assertIsNone(self.boxes(win, SHOW))
        self.typed("k", "while the failure is shown")
        wait_for(lambda: self.boxes(win, FAILED) is None, SHOWN_SECONDS + 5, interval=0.3,
                 what="the failure's notice gone by itself")
