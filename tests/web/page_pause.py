"""page_pause.py -- the whole demo in the page in real time, paused twice: by a key for 3 s and by the page
being hidden for 4 s, one in the flight and the other in the scroller. Nothing is presented and no wait
begins while paused, the pause shows and says so, every scene keeps its reference length (the paused ones
longer by their pause), and the whole run is longer by the pauses alone. The framing at four window
sizes is checked (and shot) while paused by the key.
    python3 page_pause.py PAGE_DIR DEMO_FRAMES WORK_DIR key-first|hidden-first
key-first: Space pauses and resumes in the flight, the page is hidden in the scroller; hidden-first: the
page is hidden in the flight, K pauses in the scroller and the Resume button resumes."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402
import page_layout  # noqa: E402

TICKS_PER_MS = 70.0
KEY_PAUSE_S = 3
HIDDEN_S = 4
# Where the pauses fall: presents of the flight (6 to 304) and of the scroller (807 to 2797).
FLIGHT_PRESENT, SCROLLER_PRESENT = 100, 1500
SCENE_TOLERANCE = 0.02   # each scene's length against its reference, as the whole run's test holds the scroller
RUN_TOLERANCE = 0.01     # the whole run against the reference, the pauses and the machine's stalls
# Besides its stalls a scene may still be off by the lateness its ends had, which the pace keeps under its
# resync threshold (web_resync_ms: a present later than that starts the pace again): on a busy machine
# that is more than 2 % of a short scene.
SCENE_SLACK_MS = 250

check = headless.check


PAUSED_JS = ('[tribute.state, tribute.paused, document.getElementById("notice").hidden,'
             ' document.getElementById("state").textContent, document.getElementById("pause").textContent,'
             ' document.getElementById("pause").getAttribute("aria-pressed")]')
PROGRESS_JS = '[tribute.timing.presents.length / 2, tribute.timing.waits.length / 4]'


def pause_by_key(browser, work, where, second):
    """Pauses by Space (resumed by Space) or, second, by K (resumed by the Resume button), for at least
    KEY_PAUSE_S, checking the framing at each window size meanwhile."""
    browser.press('K' if second else 'Space')
    started = time.monotonic()
    state = browser.wait_for('tribute.state === "paused" && ' + PAUSED_JS, 10)
    check(state == ['paused', 'viewer', False, 'Paused: Space, K or a tap on the picture resumes', 'Resume', 'true'],
          '%s pauses the demo in the %s and says so: %s' % ('K' if second else 'Space', where, state))
    before = browser.evaluate(PROGRESS_JS)
    page_layout.check_sizes(browser, check, work, 'paused-' + where, ['pause', 'restart', 'fullscreen', 'help'])
    time.sleep(max(0.0, KEY_PAUSE_S - (time.monotonic() - started)))
    after = browser.evaluate(PROGRESS_JS)
    check(before == after, 'nothing is presented and no wait begins while paused: %s then %s' % (before, after))
    if second:
        browser.evaluate('document.getElementById("pause").click()')
    else:
        browser.press('Space')
    state = browser.wait_for('tribute.state === "playing" && ' + PAUSED_JS, 10)
    check(state == ['playing', None, True, 'Paused: Space, K or a tap on the picture resumes', 'Pause', 'false'],
          '%s resumes the demo: %s' % ('the Resume button' if second else 'Space', state))


def pause_by_hiding(browser, where):
    browser.hide()
    state = browser.wait_for('document.visibilityState === "hidden" && tribute.state === "paused" && ' + PAUSED_JS, 10)
    check(state == ['paused', 'hidden', False, 'Paused while the page was hidden', 'Resume', 'true'],
          'the page hidden in the %s pauses the demo: %s' % (where, state))
    before = browser.evaluate(PROGRESS_JS)
    time.sleep(HIDDEN_S - 0.5)
    after = browser.evaluate(PROGRESS_JS)
    browser.show()
    state = browser.wait_for('document.visibilityState === "visible" && tribute.state === "playing" && ' + PAUSED_JS, 30)
    check(state is not None and state[:2] == ['playing', None], 'shown again, the page resumes: %s' % state)
    check(before == after, 'nothing is presented and no wait begins while hidden: %s then %s' % (before, after))


def main():
    page_dir, demo_frames, work, order = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    starts = headless.scene_starts(demo_frames)
    server = headless.Server(headless.folder_routes(page_dir))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 600)
        browser.navigate(server.url('/'))
        for present, where, second in ((FLIGHT_PRESENT, 'flight', False), (SCROLLER_PRESENT, 'scroller', True)):
            reached = browser.wait_for('window.tribute && tribute.timing && tribute.timing.presents.length >= 2 * %d'
                                       % present, 120)
            check(reached is not None, 'the run reaches present %d in the %s' % (present, where))
            if (order == 'key-first') != second:
                pause_by_key(browser, work, where, second)
            else:
                pause_by_hiding(browser, where)
        ended = browser.wait_for('tribute.status !== null', 200, interval=0.5)
        log = browser.evaluate('(t => ({presents: t.presents, waits: t.waits, origin: t.origin, origins: t.origins,'
                               ' end: t.end,'
                               ' restarts: t.restarts, resyncs: t.resyncs, pauses: t.pauses, status: tribute.status}))'
                               '(tribute.timing)')
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()

    check(ended and log['status'] == 0, 'the demo ran to its end, exit status %s' % log['status'])
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])
    presents = [(log['presents'][i], log['presents'][i + 1]) for i in range(0, len(log['presents']), 2)]
    waits = [log['waits'][i] for i in range(0, len(log['waits']), 4)]
    # The run ends with the end of its last wait: its tick plus its length.
    end_tick = log['waits'][-3] + log['waits'][-2] * TICKS_PER_MS if log['waits'] else 0
    total_ms = end_tick / TICKS_PER_MS
    pauses = [tuple(log['pauses'][i:i + 3]) for i in range(0, len(log['pauses']), 3)]
    kinds = sorted(why for _, _, why in pauses)
    check(kinds == ['hidden', 'viewer'] and all(end is not None for _, end, _ in pauses),
          'two pauses, one by the viewer and one hidden, both ended: %s' % pauses)
    paused_ms = sum(end - start for start, end, _ in pauses if end is not None)
    # A busy machine can stall the page past the pace's limit; each start again after such a stall
    # moves the origin on by the stall, which is the machine's and not the pause's: the lengths below
    # are counted without them, and they are reported.
    resyncs = [(log['resyncs'][i], log['resyncs'][i + 1]) for i in range(0, len(log['resyncs']), 2)]
    origins = [(log['origins'][i], log['origins'][i + 1]) for i in range(0, len(log['origins']), 2)]
    for start, end, why in pauses:
        during = [t for t, _ in presents if end is not None and start < t < end]
        begun = [t for t in waits if end is not None and start < t < end]
        check(not during and not begun, 'the pause by %s lasted %.0f ms with no present (%d) and no wait begun (%d)'
              % (why, (end or start) - start, len(during), len(begun)))
        if end is None:
            continue
        # The demo's clock stood for the pause: its resume moved the origin on by the pause's length, and
        # no start again right after it made up for a clock that ran on.
        moved = [o - p for (at, o), (_, p) in zip(origins[1:], origins) if end - 1 <= at <= end + 50]
        caught = [round(shift) for at, shift in resyncs if end <= at <= end + 1000 and shift > (end - start) / 2]
        check(len(moved) == 1 and abs(moved[0] - (end - start)) < 1 and not caught,
              'resumed, the demo\'s clock moved on by the pause: %s ms for %.1f ms; starts again after it: %s'
              % ([round(m, 1) for m in moved], end - start, caught))

    def stalls(after, until):
        return sum(shift for at, shift in resyncs if after < at <= until)
    if len(presents) > starts[-1][1]:
        bounds = starts + [('the end', None)]
        for (name, first), (_, after) in zip(bounds, bounds[1:]):
            begin = presents[first]
            finish = (log['end'], end_tick) if after is None else presents[after]
            stood = sum(end - start for start, end, _ in pauses if end is not None and begin[0] < start < finish[0])
            stalled = stalls(begin[0], finish[0])
            reference = (finish[1] - begin[1]) / TICKS_PER_MS
            measured = finish[0] - begin[0] - stood - stalled
            check(abs(measured - reference) <= max(SCENE_TOLERANCE * reference, SCENE_SLACK_MS),
                  '%s lasts %.0f ms%s%s against its reference %.0f ms (%+.2f %%)'
                  % (name, measured, ' besides its pause of %.0f ms' % stood if stood else '',
                     ' and %.0f ms of stalls' % stalled if stalled else '', reference,
                     100 * (measured - reference) / reference))
    # The run's own start: the first origin (each resume and each fresh start logs the origin it moved to).
    origin = log['origins'][1] if log['origins'] else log['origin']
    stalled = stalls(origin, log['end'] or origin)
    whole = log['end'] - origin - paused_ms - stalled if log['end'] else 0
    check(abs(whole - total_ms) <= RUN_TOLERANCE * total_ms,
          'the whole run lasts %.2f s besides its pauses of %.2f s and %d stalls of %.2f s, against %.2f s of '
          'reference (%+.2f %%)' % (whole / 1000, paused_ms / 1000, len(resyncs), stalled / 1000, total_ms / 1000,
                                   100 * (whole - total_ms) / total_ms))
    return headless.verdict()


if __name__ == '__main__':
    sys.exit(main())
