#!/usr/bin/python3
"""`make demo`: the application in a normal window on the user's display,
showing a sample Arabic lesson from a small stand-in of the platform. As in the
end-to-end tests, the stand-in serves HTTPS on loopback inside a private network
namespace (the platform's names point at it there, and its certificate is
trusted there only), so nothing needs the internet and nothing of the user's is
touched: the application gets a fresh home folder that goes when it ends.

    tests/e2e/demo.py --binary build-run/sanvir
"""
import argparse
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.app import App  # noqa: E402
from harness.platform import PlatformServer, page  # noqa: E402
from harness.sandbox import enter_sandbox  # noqa: E402

LESSON_STYLE = """<style>
body { margin: 0; font-family: 'Segoe UI', Tahoma, Arial, sans-serif; background: #f4efe4; color: #1d2b2e; }
header { background: #0f353a; color: #faf8f4; padding: 18px 32px; border-bottom: 6px solid #b88b36; }
header h1 { margin: 0; font-size: 24px; color: #e5c170; }
main { max-width: 760px; margin: 28px auto; background: #ffffff; border-radius: 16px; padding: 24px 32px;
       box-shadow: 0 8px 30px rgba(0, 0, 0, 0.12); line-height: 1.9; font-size: 17px; }
h2 { color: #0f353a; margin-top: 0; }
.verse { background: #faf3e0; border-right: 4px solid #b88b36; padding: 10px 16px; border-radius: 8px; }
button { background: #b88b36; color: #faf8f4; border: none; border-radius: 10px; padding: 10px 22px;
         font-size: 15px; font-weight: 700; cursor: pointer; }
</style>"""

LESSON = page(
    "<header><h1>منصة سنفير لتعليم العلوم الشرعية</h1></header>"
    "<main><h2>الدرس الأول: أحكام الطهارة</h2>"
    "<p>الطهارة في اللغة النظافة والنزاهة عن الأقذار، وفي الاصطلاح رفع الحدث وزوال الخبث. "
    "وهي شرط لصحة الصلاة، ولذلك يبدأ بها الفقهاء كتبهم.</p>"
    "<p class='verse'>﴿إِنَّ اللَّهَ يُحِبُّ التَّوَّابِينَ وَيُحِبُّ الْمُتَطَهِّرِينَ﴾ [البقرة: ٢٢٢]</p>"
    "<ul><li>أقسام المياه: طهور، وطاهر، ونجس.</li><li>فروض الوضوء ستة.</li>"
    "<li>نواقض الوضوء.</li></ul>"
    "<p><textarea rows='2' cols='40' placeholder='اكتب سؤالك للمعلم هنا'></textarea></p>"
    "<button type='button' onclick=\"report({event: 'question'})\">أرسل السؤال</button></main>",
    "addEventListener('load', function () { report({event: 'lesson'}); });",
    title="الدرس الأول: أحكام الطهارة", head=LESSON_STYLE)


class UserDisplay:
    """The display the user started the demo on."""

    def __init__(self, display):
        self.display = display


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--lang", default=os.environ.get("LANG") or "ar_SA.UTF-8")
    args = ap.parse_args()
    display = os.environ.get("DISPLAY")
    if not display:
        sys.stderr.write("No display: run it under an X server, e.g. 'xvfb-run make demo'.\n")
        return 1
    # The home folder changes below, so the X server's key is passed on explicitly.
    xauthority = os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
    os.environ["XAUTHORITY"] = xauthority

    box = enter_sandbox(private_x=False)   # re-executes this script under unshare first
    platform = PlatformServer(box.cert, box.key, os.path.join(box.workdir, "requests.jsonl")).start()
    platform.serve("/", LESSON, host="sanvir.com")
    extra = {"XAUTHORITY": xauthority} if os.path.exists(xauthority) else {}
    app = App(os.path.abspath(args.binary), os.path.join(box.workdir, "run"), UserDisplay(display),
              lang=args.lang, extra_env=extra)
    try:
        app.start()
        print(f"Started Sanvir (pid {app.pid}) on a local stand-in of the platform showing a sample lesson; "
              "close its window or press Ctrl+C to stop it.", flush=True)
        return app.proc.wait()
    finally:
        app.stop()
        platform.close()


if __name__ == "__main__":
    sys.exit(main())
