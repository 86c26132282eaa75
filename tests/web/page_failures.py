"""page_failures.py -- tribute.js on pages where the probe must fail: no canvas at all, and a canvas that
gives no 2D context. Each shows "VESA NOT DETECTED!!!" on the page with exit status 255 and draws nothing.
And the page itself where tribute.wasm cannot be had: opened from the disk (file://), served without
tribute.wasm, and served with a damaged one. Each says what to do, offers Retry where trying again can
help, hides the controls of a demo that is not there, and runs once Retry finds the file whole. Served slowly, the page says it is loading (with the
flash notice) until the demo's first present.
    python3 page_failures.py PAGE_DIR"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [('no_canvas.html', 'a page without a canvas'), ('no_context.html', 'a canvas with no 2D context')]
SERVE = 'python3 -m http.server 8000 --bind 127.0.0.1'
SLOW_S = 3

# The page's state, what its notice says, which of its controls are shown, the canvas's name and what
# the live region told a screen reader.
STATE_JS = ('[tribute.state, document.getElementById("notice").hidden, document.getElementById("state").textContent,'
            ' ["retry", "play", "pause", "restart", "again", "whole", "fullscreen", "help"].filter('
            'id => !document.getElementById(id).hidden), document.getElementById("screen").getAttribute("aria-label"),'
            ' document.getElementById("said").textContent]')


def probe_failures(browser, server):
    failures = 0
    for name, what in CASES:
        browser.events.clear()
        browser.navigate(server.url('/' + name))
        status = browser.wait_for('window.tribute && tribute.status !== null && [tribute.status]', 20)
        message = browser.evaluate('document.getElementById("message").textContent')
        shown = browser.evaluate('document.getElementById("message").dataset.status')
        presents = browser.evaluate('tribute.timing.presents.length')
        complaints = browser.complaints()
        good = (status == [255] and message == 'VESA NOT DETECTED!!!\n\n' and shown == '255'
                and presents == 0 and not complaints)
        print('%s %s: status %s, message %r, %s presents, console %s'
              % ('ok  ' if good else 'FAIL', what, status, message, presents, complaints))
        failures += not good
    return failures


def slow_load(browser, server):
    """tribute.wasm served SLOW_S late: the page is loading, says so with the flash notice, and offers no
    control that cannot work yet, until the demo's first present."""
    browser.events.clear()
    browser.navigate(server.url('/slow/'))
    loading = browser.wait_for('window.tribute && tribute.state === "loading" && [document.getElementById("notice").hidden,'
                               ' document.getElementById("state").textContent, document.getElementById("flash").hidden,'
                               ' document.getElementById("pause").getAttribute("aria-disabled"),'
                               ' document.getElementById("restart").getAttribute("aria-disabled"),'
                               ' document.getElementById("screen").getAttribute("aria-label")]', 10)
    time.sleep(SLOW_S / 2)
    still = browser.evaluate('[tribute.state, tribute.timing.presents.length]')
    played = browser.wait_for('tribute.state === "playing" && [document.getElementById("notice").hidden,'
                              ' tribute.timing.presents.length > 0, document.getElementById("pause").getAttribute("aria-disabled")]', 20)
    good = (loading == [False, 'Loading tribute…', False, 'true', 'true', 'tribute, a graphics demo: loading']
            and still == ['loading', 0] and played == [False, True, 'false'] and not browser.complaints())
    print('%s served slowly: while loading %s, %.1f s later %s, then %s' % ('ok  ' if good else 'FAIL', loading,
                                                                           SLOW_S / 2, still, played))
    return 0 if good else 1


def load_failures(browser, server, routes, page_dir, damaged):
    """Each case: the page's URL, what it lacks, the words its notice must hold, whether it offers Retry,
    and the route that mends it (None: nothing to mend)."""
    wasm = os.path.join(page_dir, 'tribute.wasm')
    cases = [
        ('file://' + os.path.abspath(os.path.join(page_dir, 'index.html')), 'opened from the disk',
         ['over HTTP', SERVE, 'http://127.0.0.1:8000/'], False, None),
        (server.url('/missing/'), 'served without tribute.wasm', ['404', 'beside index.html', 'Retry'], True,
         '/missing/tribute.wasm'),
        (server.url('/damaged/'), 'served with a damaged tribute.wasm', ['damaged', 'copy it again', 'Retry'], True,
         '/damaged/tribute.wasm'),
    ]
    routes['/damaged/tribute.wasm'] = damaged
    failures = 0
    for url, what, words, retries, mend in cases:
        browser.events.clear()
        browser.navigate(url)
        state = browser.wait_for('window.tribute && tribute.state === "failed" && ' + STATE_JS, 20)
        text = state[2] if state else ''
        controls = state[3] if state else None
        named, said = (state[4], state[5]) if state else (None, None)
        good = (state is not None and not state[1] and all(w in text for w in words)
                and controls == (['retry'] if retries else []) and named == 'tribute, a graphics demo: not loaded'
                and said == text)
        print('%s %s: state %s, says %r, controls shown %s, canvas named %r, told a screen reader %r'
              % ('ok  ' if good else 'FAIL', what, state and state[0], text, controls, named, said))
        failures += not good
        if mend is None:
            continue
        # The file put right on the server: Retry fetches it again and the demo plays.
        routes[mend] = wasm
        browser.evaluate('document.getElementById("retry").click()')
        played = browser.wait_for('tribute.state === "playing" && tribute.timing.presents.length > 0 && ' + STATE_JS, 20)
        good = (played is not None and played[3] == ['pause', 'restart', 'whole', 'fullscreen', 'help']
                and played[4] != 'tribute, a graphics demo: not loaded')
        print('%s %s, mended: Retry plays the demo: %s' % ('ok  ' if good else 'FAIL', what, played))
        failures += not good
    return failures


def main():
    page_dir = sys.argv[1]
    routes = {'/tribute.js': os.path.join(page_dir, 'tribute.js'),
              '/tribute.wasm': os.path.join(page_dir, 'tribute.wasm')}
    for name, _ in CASES:
        routes['/' + name] = os.path.join(HERE, name)
    for prefix in ('/missing/', '/damaged/', '/slow/'):
        routes.update(headless.folder_routes(page_dir, prefix))
    del routes['/missing/tribute.wasm']
    with tempfile.NamedTemporaryFile(suffix='.wasm') as damaged:
        # The file cut short, as an interrupted copy leaves it.
        with open(os.path.join(page_dir, 'tribute.wasm'), 'rb') as f:
            damaged.write(f.read()[:5000])
        damaged.flush()
        server = headless.Server(routes, {'/slow/tribute.wasm': SLOW_S})
        browser = headless.Chromium()
        try:
            failures = (probe_failures(browser, server) + slow_load(browser, server)
                        + load_failures(browser, server, routes, page_dir, damaged.name))
        finally:
            browser.close()
            server.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
