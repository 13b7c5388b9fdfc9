#!/usr/bin/python3
"""`make demo`: the application in a normal window on the user's display, on a
small stand-in of the platform. Its first page lists what the application does,
each a click away: a lesson, a lesson video, a PDF in the built-in viewer, a
download saved into Downloads, a link to another site (handed to the browser)
and a permission question; in Arabic when LANG names an Arabic locale (ar_*),
in English otherwise, as the application chooses its own texts. As in the
end-to-end tests, the stand-in serves HTTPS on loopback inside a private network
namespace (the platform's names point at it there, and its certificate is
trusted there only), so nothing needs the internet and nothing of the user's is
touched: the application gets a fresh home folder that goes when it ends, and
its "browser" is a stand-in that only says in the terminal what it was handed.
The video and the PDF are made here, from nothing (GStreamer's test source,
an SVG page through rsvg-convert).

    tests/e2e/demo.py --binary build-run/sanvir [--run-folder DIR]

With --run-folder the application's run folder (home, downloads, logs) and the
stand-in's request log go to DIR and stay there.
"""
import argparse
import html
import json
import os
import signal
import subprocess
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.app import App  # noqa: E402
from harness.platform import PlatformServer, Response, page  # noqa: E402
from harness.sandbox import enter_sandbox  # noqa: E402

STYLE = """<style>
body { margin: 0; font-family: 'Noto Sans Arabic', 'Noto Naskh Arabic', 'Amiri', 'DejaVu Sans', sans-serif;
       background: #f4efe4; color: #1d2b2e; }
header { background: #0f353a; color: #faf8f4; padding: 14px 32px; border-bottom: 6px solid #b88b36; }
header h1 { margin: 0; font-size: 22px; color: #e5c170; }
header p { margin: 4px 0 0; font-size: 14px; }
main { max-width: 820px; margin: 20px auto; background: #ffffff; border-radius: 16px; padding: 20px 28px;
       box-shadow: 0 8px 30px rgba(0, 0, 0, 0.12); line-height: 1.8; font-size: 16px; }
html[lang=en] body { font-family: 'DejaVu Sans', 'Noto Sans', sans-serif; }
h2 { color: #0f353a; margin-top: 0; }
.verse { font-family: 'Amiri', 'Noto Naskh Arabic', serif; font-size: 20px; background: #faf3e0;
         border-inline-start: 4px solid #b88b36; padding: 8px 16px; border-radius: 8px; }
.cards { display: grid; grid-template-columns: 1fr 1fr; gap: 14px; margin: 0; padding: 0; }
.card { display: flex; flex-direction: column; justify-content: flex-start; box-sizing: border-box; height: 112px; padding: 10px 16px; border-radius: 12px;
        background: #faf3e0; border: 2px solid #e5d3a8; color: #1d2b2e; text-decoration: none;
        font: inherit; text-align: start; cursor: pointer; width: 100%; }
.card:hover, .card:focus { border-color: #b88b36; outline: none; }
.card b { display: block; color: #0f353a; font-size: 17px; }
.card span { display: block; font-size: 13px; line-height: 1.6; }
#answer { font-weight: 700; color: #0f353a; }
a.back { color: #0f353a; font-size: 15px; }
video { display: block; width: 100%; max-width: 640px; margin: 12px auto; border-radius: 10px; background: #000; }
button.send { background: #b88b36; color: #faf8f4; border: none; border-radius: 10px; padding: 10px 22px;
              font-size: 15px; font-weight: 700; cursor: pointer; }
</style>"""

# The demo's own words; the lesson itself is the platform's, in Arabic.
TEXTS = {
    "ar": {
        "title": "ما يفعله تطبيق سنفير",
        "intro": "عرض على نسخة محلية من المنصة، لا يحتاج إلى الإنترنت. اختر ما تريد رؤيته:",
        "back": "كل ما في العرض",
        "lesson": ("درس", "صفحة درس من المنصة، داخل النافذة."),
        "video": ("فيديو", "فيديو الدرس يُعرض داخل النافذة."),
        "pdf": ("ملف PDF", "يُفتح في العارض المدمج، وحفظه منه يُبقي اسم الملف."),
        "download": ("تنزيل", "يُحفظ الملف في التنزيلات دون سؤال، ويخبرك إشعار أسفل النافذة، "
                              "فيه «فتح» و«إظهار في المجلد»."),
        "outside": ("رابط إلى موقع آخر", "يُفتح في متصفحك لا في النافذة (في هذا العرض تكتب الطرفية ما سُلِّم إليه)."),
        "permission": ("طلب إذن", "تطلب الصفحة إذنًا بالإشعارات، فيظهر سؤال أعلى النافذة: «سماح» أو «حظر»."),
        "answers": {"granted": "سُمح بالإشعارات", "denied": "حُظرت الإشعارات", "default": "لم يُجب عن السؤال"},
        "video_title": "فيديو الدرس",
        "download_name": "ملخص الدرس الأول.pdf",
    },
    "en": {
        "title": "What the Sanvir application does",
        "intro": "A demo on a local stand-in of the platform; no internet needed. Pick what to see:",
        "back": "Everything in the demo",
        "lesson": ("A lesson", "A lesson page of the platform, in the window."),
        "video": ("A video", "The lesson's video plays in the window."),
        "pdf": ("A PDF", "Opens in the built-in viewer; its Save keeps the document's own name."),
        "download": ("A download", "Saved into Downloads without a question; a notice at the foot of the "
                                   "window says so, with Open and Show in folder."),
        "outside": ("A link to another site", "Opens in your own browser, not in the window (in this demo the "
                                              "terminal shows what was handed to it)."),
        "permission": ("A permission question", "The page asks to show notifications; a question at the top of "
                                                "the window asks you: Allow or Block."),
        "answers": {"granted": "Notifications allowed", "denied": "Notifications blocked",
                    "default": "The question was not answered"},
        "video_title": "The lesson's video",
        "download_name": "lesson-1-summary.pdf",
    },
}

# Where each card of the index leads; the permission card is a button on the page.
CARDS = [("lesson", "/lesson"), ("video", "/video"), ("pdf", "/handout.pdf"),
         ("download", "/download"), ("outside", "https://example.com/"), ("permission", None)]

# Each page reports itself when it is shown (from the history too) and, for the
# index, where its cards are.
INDEX_SCRIPT = """
function cards() {
  var out = {};
  document.querySelectorAll('.card').forEach(function (c) {
    var r = c.getBoundingClientRect();
    out[c.id] = [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
  });
  return out;
}
function shown() {
  report({event: 'index', lang: document.documentElement.lang, dir: document.documentElement.dir,
          cards: cards(), view: [innerWidth, innerHeight]});
}
addEventListener('pageshow', shown);
addEventListener('resize', shown);
document.getElementById('permission').addEventListener('click', function () {
  Notification.requestPermission().then(function (r) {
    document.getElementById('answer').textContent = ANSWERS[r] || r;
    report({event: 'answer', outcome: r});
  });
});
"""

VIDEO_SCRIPT = """
var v = document.querySelector('video'), told = false;
v.addEventListener('timeupdate', function () {
  if (!told && v.currentTime > 0.3) {
    told = true;
    report({event: 'video', playing: !v.paused, width: v.videoWidth, height: v.videoHeight});
  }
});
addEventListener('pageshow', function () { report({event: 'shown', page: 'video'}); });
"""


def ui_language(lang):
    """"ar" when the locale name is Arabic (ar, ar_SA.UTF-8, ar-EG), else
    "en": what the application makes of the same LANG."""
    name = (lang or "").split(".", 1)[0].split("@", 1)[0]
    return "ar" if name[:2].lower() == "ar" and (len(name) == 2 or name[2] in "_-") else "en"


def header(t):
    return f"<header><h1>{html.escape(t['title'])}</h1><p>{html.escape(t['intro'])}</p></header>"


def index_page(t, lang):
    items = []
    for key, href in CARDS:
        name, what = t[key]
        inner = f"<b>{html.escape(name)}</b><span>{html.escape(what)}</span>"
        if href:
            items.append(f"<a class='card' id='{key}' href='{html.escape(href)}'>{inner}</a>")
        else:
            items.append(f"<button type='button' class='card' id='{key}'>{inner}"
                         "<span id='answer'></span></button>")
    return page(header(t) + "<main><div class='cards'>" + "".join(items) + "</div></main>",
                "var ANSWERS = " + json.dumps(t["answers"], ensure_ascii=False) + ";" + INDEX_SCRIPT,
                title=t["title"], head=STYLE, lang=lang, direction="rtl" if lang == "ar" else "ltr")


def back_link(t):
    return f"<p><a class='back' href='/'>{html.escape(t['back'])}</a></p>"


def lesson_page(t):
    return page(
        "<header><h1>منصة سنفير لتعليم العلوم الشرعية</h1></header>"
        "<main><h2>الدرس الأول: أحكام الطهارة</h2>"
        "<p>الطهارة في اللغة النظافة والنزاهة عن الأقذار، وفي الاصطلاح رفع الحدث وزوال الخبث. "
        "وهي شرط لصحة الصلاة، ولذلك يبدأ بها الفقهاء كتبهم.</p>"
        "<p class='verse'>﴿إِنَّ اللَّهَ يُحِبُّ التَّوَّابِينَ وَيُحِبُّ الْمُتَطَهِّرِينَ﴾ [البقرة: ٢٢٢]</p>"
        "<ul><li>أقسام المياه: طهور، وطاهر، ونجس.</li><li>فروض الوضوء ستة.</li>"
        "<li>نواقض الوضوء.</li></ul>"
        "<p><textarea rows='2' cols='40' placeholder='اكتب سؤالك للمعلم هنا'></textarea></p>"
        "<button type='button' class='send' onclick=\"report({event: 'question'})\">أرسل السؤال</button>"
        + back_link(t) + "</main>",
        "addEventListener('pageshow', function () { report({event: 'lesson'}); });",
        title="الدرس الأول: أحكام الطهارة", head=STYLE)


def video_page(t, lang):
    return page(
        f"<header><h1>{html.escape(t['video_title'])}</h1></header>"
        "<main><video src='/media/lesson.webm' autoplay muted loop controls playsinline></video>"
        + back_link(t) + "</main>",
        VIDEO_SCRIPT, title=t["video_title"], head=STYLE, lang=lang, direction="rtl" if lang == "ar" else "ltr")


HANDOUT_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="595pt" height="842pt" viewBox="0 0 595 842">
<rect width="595" height="842" fill="#ffffff"/>
<rect width="595" height="90" fill="#0f353a"/><rect y="90" width="595" height="6" fill="#b88b36"/>
<g direction="rtl" font-family="Amiri, Noto Naskh Arabic, serif" fill="#1d2b2e">
<text x="555" y="56" font-size="26" fill="#e5c170">منصة سنفير — ملخص الدرس الأول</text>
<text x="555" y="150" font-size="22" fill="#0f353a">أحكام الطهارة</text>
<text x="555" y="200" font-size="17">الطهارة في اللغة النظافة، وفي الاصطلاح رفع الحدث وزوال الخبث.</text>
<text x="555" y="250" font-size="20">﴿إِنَّ اللَّهَ يُحِبُّ التَّوَّابِينَ وَيُحِبُّ الْمُتَطَهِّرِينَ﴾</text>
<text x="555" y="300" font-size="17">• أقسام المياه: طهور، وطاهر، ونجس.</text>
<text x="555" y="335" font-size="17">• فروض الوضوء ستة.</text>
<text x="555" y="370" font-size="17">• نواقض الوضوء.</text>
</g>
</svg>
"""


def make_assets(folder):
    """The lesson's video (a few seconds of GStreamer's test pattern as VP8 in
    WebM) and its handout (an A4 page of Arabic text as PDF), made here."""
    os.makedirs(folder, exist_ok=True)
    video = os.path.join(folder, "lesson.webm")
    subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=90", "pattern=ball",
                    "foreground-color=0xffe5c170", "background-color=0xff0f353a", "!",
                    "video/x-raw,width=320,height=180,framerate=15/1", "!", "vp8enc", "deadline=1", "!",
                    "webmmux", "!", "filesink", f"location={video}"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    svg, pdf = os.path.join(folder, "handout.svg"), os.path.join(folder, "handout.pdf")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(HANDOUT_SVG)
    subprocess.run(["rsvg-convert", "-f", "pdf", "-o", pdf, svg], check=True, stdin=subprocess.DEVNULL)
    with open(video, "rb") as v, open(pdf, "rb") as p:
        return v.read(), p.read()


def tell_hand_offs(app, stop):
    """Says in the terminal what the application handed to the desktop (the
    stand-in browser only writes it down)."""
    told = 0
    while not stop.wait(0.3):
        calls = app.handler_calls()
        for _, target in calls[told:]:
            print(f"Handed to your browser: {target} (the demo's stand-in browser only notes it here)", flush=True)
        told = len(calls)


class UserDisplay:
    """The display the user started the demo on."""

    def __init__(self, display):
        self.display = display


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--lang", default=os.environ.get("LANG") or "C.UTF-8")
    ap.add_argument("--run-folder")
    args = ap.parse_args()
    display = os.environ.get("DISPLAY")
    if not display:
        sys.stderr.write("No display: run it under an X server, e.g. 'xvfb-run make demo'.\n")
        return 1
    # The home folder changes below, so the X server's key is passed on explicitly.
    xauthority = os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
    os.environ["XAUTHORITY"] = xauthority

    box = enter_sandbox(private_x=False)   # re-executes this script under unshare first
    # Ctrl+C in the terminal reaches the application and this script alike: the
    # application is ended and waited for below, and the demo ends with 130.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    # The application's runtime folder goes beside its run folder's parent: inside
    # the sandbox's own folder, which goes when the demo ends, unless one is named.
    folder = os.path.abspath(args.run_folder) if args.run_folder else os.path.join(box.workdir, "demo")
    os.makedirs(folder, exist_ok=True)
    lang = ui_language(args.lang)
    t = TEXTS[lang]
    video, pdf = make_assets(os.path.join(box.workdir, "assets"))

    platform = PlatformServer(box.cert, box.key, os.path.join(folder, "requests.jsonl")).start()
    platform.serve("/", index_page(t, lang), host="sanvir.com")
    platform.serve("/lesson", lesson_page(t), host="sanvir.com")
    platform.serve("/video", video_page(t, lang), host="sanvir.com")
    platform.serve("/media/lesson.webm", Response(video, content_type="video/webm"), host="sanvir.com")
    platform.serve("/handout.pdf", Response(pdf, content_type="application/pdf"), host="sanvir.com")
    platform.serve("/download", Response(pdf, content_type="application/pdf", headers=[
        ("Content-Disposition", "attachment; filename*=UTF-8''" + urllib.parse.quote(t["download_name"]))]),
        host="sanvir.com")
    extra = {"XAUTHORITY": xauthority} if os.path.exists(xauthority) else {}
    app = App(os.path.abspath(args.binary), os.path.join(folder, "app"), UserDisplay(display),
              lang=args.lang, extra_env=extra)
    stop = threading.Event()
    try:
        app.start()
        print(f"Started Sanvir (pid {app.pid}) on a local stand-in of the platform: its first page lists what "
              "it does (a lesson, a video, a PDF, a download, a link to another site, a permission question). "
              "Close its window or press Ctrl+C to stop it.", flush=True)
        print(f"Its downloads go to {app.download_dir}"
              + ("" if args.run_folder else ", which goes when the demo ends") + ".", flush=True)
        threading.Thread(target=tell_hand_offs, args=(app, stop), daemon=True).start()
        status = app.proc.wait()
        return 128 - status if status < 0 else status   # a signal's end as a shell tells it
    finally:
        stop.set()
        app.stop()
        platform.close()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
