"""A page that asks to share the screen gets the question (a screenshot of it
is kept in the run folder); Block refuses the page, and holds when it asks
again, and Allow lets the engine read the screen the desktop offers.

The engine asks only once the desktop's screen cast portal has handed it a
screen, and it allows the portal 10 ms for each of its calls: on a busy
machine it gives up (the page gets OverconstrainedError and nobody is asked).
This module therefore runs alone (RUN_SERIAL in CMakeLists.txt), its portal
stand-in answers at once, and a request the engine gave up on before asking
is made again, a few times at most."""
import json
import os
import subprocess
import threading

from asking import AskingCase
from harness import wait_for
from harness.procs import descendants

ATTEMPTS = 5


def inner_pid(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("NSpid:"):
                    return int(line.split()[-1])
    except OSError:
        pass
    return pid


class ScreenShareTest(AskingCase):
    def start_with_screen(self):
        # The portal stand-in (asking.py) offers the test-pattern screen.
        return self.start(screen=True)

    def outcomes(self, me):
        return [b["outcome"] for b in self.platform.beacons
                if b.get("event") == "answer" and b.get("me") == me and b.get("kind") == "screen"]

    def answers(self, me, kind):
        # Requests the engine gave up on before asking are not answers.
        return [o for o in self.outcomes(me) if o != "OverconstrainedError"]

    def ask_screen(self, win, me):
        """Asks for the screen; returns "asked" once the question is up, or
        "answered" when the page got an answer without one. A request the
        engine gave up on is made again."""
        for _ in range(ATTEMPTS):
            outcomes, answers = len(self.outcomes(me)), len(self.answers(me, "screen"))
            self.key("s")
            seen = wait_for(lambda: ("asked" if self.buttons(win)
                                     else "answered" if len(self.answers(me, "screen")) > answers
                                     else "gave up" if len(self.outcomes(me)) > outcomes else None),
                            15, interval=0.1, what="a question, an answer or the engine giving up")
            if seen != "gave up":
                return seen
        self.fail(f"the engine gave up on the screen cast portal {ATTEMPTS} times; "
                  f"its calls: {open(self.portal_log).read()[-2000:]}")

    def watch_graph(self):
        """Follows the media graph from now on (pw-dump's monitor): every
        object it has held since, those gone again included. On a busy machine
        the engine's stream on the screen can fail its format talks (see
        below) and go before a look at the graph as it is now would see it."""
        self.seen = {}
        decoder = json.JSONDecoder()
        monitor = self.background("pw-monitor", ["pw-dump", "--monitor", "--no-colors"], self.media_env,
                                  stdout=subprocess.PIPE)

        def read():
            text = ""
            for chunk in iter(lambda: monitor.stdout.read1(65536), b""):
                text += chunk.decode(errors="replace")
                while True:
                    text = text.lstrip()
                    try:
                        batch, end = decoder.raw_decode(text)
                    except ValueError:
                        break
                    text = text[end:]
                    for o in batch if isinstance(batch, list) else []:
                        if o.get("info"):
                            self.seen[o["id"]] = o
        threading.Thread(target=read, daemon=True).start()

    def screen_readers(self, app):
        """The application's connections to PipeWire through a remote the
        portal handed over (the portal opened it, the engine speaks on it)
        that have had a stream on the portal's screen since watch_graph():
        there only once the engine reads the screen. (The engine opens the
        camera's remote as well when it looks for devices; that one carries no
        stream on the screen.)"""
        objects = list(self.seen.values())
        tree = set(descendants(app.pid))
        # A sandboxed web process names itself by its pid in its own pid
        # namespace (the last of its NSpid).
        tree |= {inner_pid(p) for p in tree}
        screen = self.media_nodes["sanvir-e2e-screen"]
        on_screen = {o["info"]["props"].get("client.id") for o in objects
                     if o["type"].endswith(":Node")
                     and str(o["info"]["props"].get("node.target", o["info"]["props"].get("target.object")))
                     == str(screen)}
        return [o["id"] for o in objects
                if o["type"].endswith(":Client") and o["id"] in on_screen
                and o["info"]["props"].get("pipewire.sec.pid") == self.portal.pid
                and o["info"]["props"].get("application.process.id") in tree]

    def answer_first_ask(self, click):
        """The page asks for the screen for the first time and the question
        comes up (its screenshot kept); `click` is "allow" or "block"."""
        app, win, me = self.start_with_screen()
        self.watch_graph()
        self.assertEqual(self.ask_screen(win, me), "asked")
        allow, block, shot = self.wait_question(win)
        shot.save_png(os.path.join(self.rundir, f"question-screen-{click}.png"), self.x)
        self.click(allow if click == "allow" else block)
        return app, win, me

    def test_blocked_screen_is_refused_and_not_asked_again(self):
        app, win, me = self.answer_first_ask("block")
        self.assertEqual(self.wait_answer(me, "screen"), "NotAllowedError")
        wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        self.assertEqual(self.ask_screen(win, me), "answered", "the screen was asked for twice")
        self.assertEqual(self.answers(me, "screen"), ["NotAllowedError"] * 2)
        self.assertEqual(self.screen_readers(app), [], "the engine reads a blocked screen")

    def test_allowed_screen_is_read_by_the_engine(self):
        app, win, me = self.answer_first_ask("allow")
        # Allowed, the engine reads the screen the portal offered. It takes a
        # screen's frames as DMA-BUFs only, and the test-pattern screen sends
        # them in shared memory, so no frame arrives: the page's request stays
        # pending (at times the engine hands it the track after 30 s), and is
        # never refused.
        wait_for(lambda: self.screen_readers(app), 15, interval=0.2,
                 what=lambda: "the engine to read the portal's screen; the graph's streams since the question: "
                 f"{[(o['id'], o['info']['props'].get('client.id'), o['info']['props'].get('target.object')) for o in list(self.seen.values()) if o['type'].endswith(':Node')]}")
        wait_for(lambda: not self.buttons(win), 10, what="the question to go")
        self.assertLessEqual(set(self.answers(me, "screen")), {"granted"})
