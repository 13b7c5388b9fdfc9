"""The main window as the X server sees it: its title, size, placement, size
limits, and that it is the application's only window."""
from harness import APP_TITLE, E2ETestCase, holds_for, page, wait_for

PAGE_SETS_TITLE = page(script="""
addEventListener('load', function () {
  document.title = 'عنوان الصفحة — page title';
  report({event: 'title-set'});
});""")


class TitleTest(E2ETestCase):
    def test_title_is_fixed_and_ignores_document_title(self):
        self.platform.serve("/", PAGE_SETS_TITLE, host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        self.assertEqual(win.title(), APP_TITLE)
        self.assertEqual(len(APP_TITLE.encode()), 64)
        beacon = self.platform.wait_beacon({"event": "title-set"}, timeout=30)
        self.assertEqual(beacon["title"], "عنوان الصفحة — page title",
                         "the page did change its own document.title")
        # The engine tells the UI process of the new title on its own channel;
        # give a wrong implementation time to show it before concluding.
        holds_for(lambda: win.title() == APP_TITLE, 1.5,
                  what=lambda: f"the window title to stay {APP_TITLE!r}; it is {win.title()!r}")
        self.assertEqual(app.windows(), [win], "one window, and no other")


class GeometryTest(E2ETestCase):
    def test_client_area_is_1280x820_centred_in_work_area(self):
        app = self.launch()
        win = app.wait_window()
        self.home_loaded()
        area = win.geometry()
        self.assertEqual(area.size, (1280, 820))
        work = self.x.work_area()
        left, right, top, bottom = win.frame_extents()
        # The frame is the window manager's; the client area's centre may sit
        # off the work area's by at most the frame's thickness on each axis
        # (on Windows the frame is counted in the centring, on X it depends on
        # the window manager's gravity handling).
        dx = area.center[0] - work.center[0]
        dy = area.center[1] - work.center[1]
        self.assertLessEqual(abs(dx), max(left, right) + 1,
                             f"client {area} not centred horizontally in work area {work}")
        self.assertLessEqual(abs(dy), max(top, bottom) + 1,
                             f"client {area} not centred vertically in work area {work}")
        self.assertEqual(app.windows(), [win])

    def test_cannot_be_made_smaller_than_400x600(self):
        app = self.launch()
        win = app.wait_window()
        self.assertEqual(win.size_hints().get("min"), (400, 600), "WM_NORMAL_HINTS minimum")
        win.request_size(200, 200)
        wait_for(lambda: win.geometry().size == (400, 600), 10,
                 what=lambda: f"the client area to stop at 400x600; it is {win.geometry().size}")
        # Both limits bind separately: a narrow tall window is widened only.
        win.request_size(200, 900)
        wait_for(lambda: win.geometry().size == (400, 900), 10,
                 what=lambda: f"the client area to be 400x900; it is {win.geometry().size}")
        # And it still grows past its first size: there is no maximum.
        win.request_size(1600, 1000)
        wait_for(lambda: win.geometry().size == (1600, 1000), 10,
                 what=lambda: f"the client area to be 1600x1000; it is {win.geometry().size}")
        self.assertTrue(app.running())
