"""page_away.py -- the page hidden in the middle of the first card's fade and shown again, then stalled
while in view. Hidden, the demo pauses (nothing presented, no wait begun) and resumes where it was,
without starting the pace again; stalled in view (its script held for a second), the pace starts again
from where it is instead of racing through the fade steps it missed.
    python3 page_away.py PAGE_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

STEP_MS = 40   # the first card's fade-in steps
TICKS_PER_MS = 70.0
RESYNC_MS = 250  # web_resync_ms: further behind than this, the pace starts again
STALL_MS = 1000
STEPS_JS = ('(t => t.waits.filter((v, i) => i %% 4 == 0 && t.waits[i + 2] == %d && v > %r).length)(tribute.timing)')

check = headless.check


def main():
    server = headless.Server(headless.folder_routes(sys.argv[1]))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 600)
        browser.navigate(server.url('/'))
        started = browser.wait_for('window.tribute && tribute.timing && tribute.timing.waits.length >= 4 * 16', 60)
        check(started is not None, 'the first card is fading in')
        browser.hide()
        hidden = browser.evaluate('[document.visibilityState, tribute.state, tribute.paused]')
        time.sleep(2)
        browser.show()
        # The page learns that it is in view again a moment after the call, later on a busy machine.
        shown, back = browser.wait_for('document.visibilityState == "visible" && tribute.state == "playing"'
                                       ' && [document.visibilityState, performance.now()]', 30) or [None, 0]
        # At least 10 fade steps since, however slowly they come; then the script held for a second.
        browser.wait_for(STEPS_JS % (STEP_MS, back + 100) + ' >= 10', 30)
        restarts = browser.evaluate('tribute.timing.restarts')
        stalled = browser.evaluate('(() => { const t = performance.now(); while (performance.now() - t < %d); '
                                   'return t; })()' % STALL_MS)
        browser.wait_for(STEPS_JS % (STEP_MS, stalled + STALL_MS) + ' >= 10', 30)
        log = browser.evaluate('tribute.timing')
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    presents = log['presents'][0::2]
    origins = [log['origins'][i:i + 2] for i in range(0, len(log['origins']), 2)]
    pauses = [log['pauses'][i:i + 3] for i in range(0, len(log['pauses']), 3)]

    check(hidden == ['hidden', 'paused', 'hidden'] and shown == 'visible',
          'hidden, the page pauses (%s); shown again (%s), it plays' % (hidden, shown))
    check(len(pauses) == 1 and pauses[0][1] is not None and pauses[0][2] == 'hidden',
          'one pause while hidden, ended: %s' % pauses)
    if pauses and pauses[0][1] is not None:
        start, end = pauses[0][:2]
        during = [t for t in presents + [w[0] for w in waits] if start < t < end]
        check(not during, 'nothing presented and no wait begun in the %.0f ms hidden: %s' % (end - start, during))
        # The demo's clock stood while hidden: the resume moved the origin on by the time hidden, and no
        # start again after it made up for a clock that ran on (a busy machine may stall the page for
        # shorter times).
        moved = [o - p for (at, o), (_, p) in zip(origins[1:], origins) if end - 1 <= at <= end + 50]
        caught = [round(shift) for at, shift in zip(log['resyncs'][0::2], log['resyncs'][1::2])
                  if end <= at <= end + 1000 and shift > (end - start) / 2]
        check(len(moved) == 1 and abs(moved[0] - (end - start)) < 1 and not caught,
              'shown again, the clock moved on by the time hidden: %s ms for %.1f ms; starts again after it: %s '
              '(%d before the stall)' % ([round(m, 1) for m in moved], end - start, caught, restarts))

    # Each wait begins once the one before has ended, at its tick on the pace's clock (the origin in
    # effect then, plus the tick) or after it, never before: a pace that runs ahead is at fault. A
    # timer that fired late on a busy machine leaves a step behind; the steps after it catch it up,
    # each a single yield, as long as it is less than RESYNC_MS behind. Further behind, the pace starts
    # again at once: two steps in a row that far behind on the same origin are a race through missed
    # steps, which a stalled page must not give.
    def behind(w):
        effect = [o for at, o in origins if at <= w[0]]
        origin = effect[-1] if effect else log['origin']
        return w[0] - (origin + w[1] / TICKS_PER_MS), origin
    steps = [w for w in waits if w[2] == STEP_MS and w[0] > back + 100]
    late = [behind(w) for w in steps]
    ahead = [round(d, 2) for d, _ in late if d < -1]
    raced = sum(1 for (d1, o1), (d2, o2) in zip(late, late[1:])
                if d1 > RESYNC_MS + STEP_MS and d2 > RESYNC_MS + STEP_MS and o1 == o2)
    worst = max((d for d, _ in late), default=0)
    check(log['restarts'] > restarts, 'stalled %d ms in view, the pace started again (%d times in all)'
          % (STALL_MS, log['restarts']))
    check(len(steps) >= 20 and not ahead and not raced,
          '%d fade steps since the page was back, the furthest %.1f ms behind its tick; ahead of their ticks: %s; '
          'raced through: %d' % (len(steps), worst, ahead, raced))
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])
    return headless.verdict()


if __name__ == '__main__':
    sys.exit(main())
