"""page_start.py -- how the page starts, in headless Chromium: its live regions are in the page, and in its
accessibility tree, from the start and empty (while tribute.js is still coming); a viewer who asks for
reduced motion gets the flash's notice and a Play button and no demo until it is pressed (then the
focus is on Pause); anyone else gets the demo at once, with the notice over the picture for its first
seconds only, and in full screen clear of the controls that lie over its foot.
    python3 page_start.py PAGE_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

check = headless.check
SLOW_S = 3
# How long the notice lies over the picture once the demo is shown (the page's noticeMs), and how late
# the page's timer may hide it: twice the worst seen on a loaded machine.
NOTICE_MS, NOTICE_LATE_MS = 6000, 500
FLASH = 'Contains one bright full-screen flash, from 42.3 s to 43.8 s in.'

# The live regions as the document has them: id, aria-live, text and whether they are laid out at all.
LIVE_JS = ('[...document.querySelectorAll("[aria-live]")].map(e => [e.id, e.getAttribute("aria-live"), e.textContent,'
           ' getComputedStyle(e).display !== "none" && getComputedStyle(e).visibility !== "hidden"])')
NOTICE_JS = ('[tribute.state, document.getElementById("notice").hidden, document.getElementById("state").hidden,'
             ' document.getElementById("state").textContent, document.getElementById("flash").hidden,'
             ' document.getElementById("flash").textContent, document.getElementById("play").hidden,'
             ' document.getElementById("screen").getAttribute("aria-label"), tribute.timing]')


def live_regions(browser, server):
    """tribute.js comes SLOW_S late: meanwhile the page's live regions are there, empty, and in the
    accessibility tree (a region that enters the tree with its text is not read by every screen reader)."""
    began = time.monotonic()
    browser.navigate(server.url('/slow/'))
    browser.wait_for('location.pathname === "/slow/" && !!document.getElementById("said")', 10)
    regions = browser.evaluate(LIVE_JS)
    script = browser.evaluate('typeof createTribute')
    looked = time.monotonic() - began
    browser.call('Accessibility.enable')
    tree = browser.call('Accessibility.getFullAXTree')['nodes']
    browser.call('Accessibility.disable')
    live = []
    for node in tree:
        props = {p['name']: p['value'].get('value') for p in node.get('properties', [])}
        if props.get('live') in ('polite', 'assertive') and not node.get('ignored'):
            live.append(props['live'])
    check(script == 'undefined' and sorted(regions) == [['message', 'polite', '', True], ['said', 'polite', '', True]]
          and sorted(live) == ['polite', 'polite'],
          'before tribute.js has come the live regions are in the page, empty (%s) and in its accessibility tree '
          '(%s); tribute.js, %.1f s after the page was asked for: %s' % (regions, live, looked, script))


def reduced_motion(browser, server):
    browser.call('Emulation.setEmulatedMedia', {'features': [{'name': 'prefers-reduced-motion', 'value': 'reduce'}]})
    browser.navigate(server.url('/'))
    ready = browser.wait_for('window.tribute && tribute.state === "ready" && ' + NOTICE_JS, 20)
    time.sleep(2)
    still = browser.evaluate('[tribute.state, tribute.timing, document.getElementById("said").textContent]')
    check(ready == ['ready', False, False, 'tribute is ready: it starts when you press Play.', False, FLASH, False,
                    'tribute, a graphics demo: ready to play', None]
          and still == ['ready', None, 'tribute is ready: it starts when you press Play.'],
          'asked for reduced motion, the page gives the flash\'s notice and Play and does not start: %s, 2 s later %s'
          % (ready, still))
    browser.evaluate('document.getElementById("play").click()')
    played = browser.wait_for('tribute.state === "playing" && [tribute.timing.presents.length > 0,'
                              ' document.activeElement.id, document.getElementById("flash").hidden]', 20)
    check(played == [True, 'pause', False], 'Play starts the demo, the focus on Pause and the notice over the picture: '
          '%s' % played)
    browser.call('Emulation.setEmulatedMedia', {'features': []})


def notice_over_picture(browser, server):
    """The notice lies over the picture for its first seconds, then leaves it: every look at it tells
    whether it is there and how long after the first present."""
    browser.navigate(server.url('/'))
    browser.wait_for('window.tribute && tribute.timing && tribute.timing.presents.length > 0', 20)
    looks = []
    end = time.monotonic() + 2 * (NOTICE_MS + NOTICE_LATE_MS) / 1000
    while time.monotonic() < end:
        there, since = browser.evaluate('[!document.getElementById("notice").hidden && !document.getElementById("flash")'
                                        '.hidden, performance.now() - tribute.timing.presents[0]]')
        looks.append((there, since))
        if not there:
            break
        time.sleep(0.1)
    shown = [since for there, since in looks if there]
    gone = [since for there, since in looks if not there]
    check(shown and gone and max(shown) < NOTICE_MS + NOTICE_LATE_MS and min(gone) >= NOTICE_MS,
          'the notice lies over the picture until %.0f ms after the first present and has left it at %.0f ms '
          '(%d ms wanted)' % (max(shown or [0]), min(gone or [0]), NOTICE_MS))


def notice_clear_of_the_controls(browser, server):
    """In full screen the bar lies over the foot of the picture: the notice, there for the first seconds,
    keeps clear of it and of the Leave full screen button."""
    browser.viewport(1366, 768)
    browser.navigate(server.url('/'))
    browser.wait_for('window.tribute && tribute.timing && tribute.timing.presents.length > 0', 20)
    browser.press('F')
    rects = browser.wait_for('document.fullscreenElement && !document.getElementById("flash").hidden && '
                             'document.getElementById("stage").getBoundingClientRect().height === innerHeight && '
                             '["flash", "bar", "leave"].map(id => (r => [r.left, r.top, r.right, r.bottom])'
                             '(document.getElementById(id).getBoundingClientRect()))', 10)

    def meet(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]
    check(rects is not None and not meet(rects[0], rects[1]) and not meet(rects[0], rects[2]),
          'in full screen the notice (%s) keeps clear of the bar and of the Leave button (%s)'
          % (rects and rects[0], rects and rects[1:]))
    browser.press('Escape')
    browser.wait_for('!document.fullscreenElement', 10)


def main():
    page_dir = sys.argv[1]
    routes = headless.folder_routes(page_dir)
    routes.update(headless.folder_routes(page_dir, '/slow/'))
    server = headless.Server(routes, {'/slow/tribute.js': SLOW_S})
    browser = headless.Chromium()
    try:
        live_regions(browser, server)
        reduced_motion(browser, server)
        notice_over_picture(browser, server)
        notice_clear_of_the_controls(browser, server)
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])
    return headless.verdict()


if __name__ == '__main__':
    sys.exit(main())
