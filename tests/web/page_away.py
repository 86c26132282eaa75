"""page_away.py -- the page hidden in the middle of the first card's fade and shown again: while hidden the
browser runs its timers once a second at most; back in view, the demo goes on at its own pace from
there instead of racing through the fade steps it missed.
    python3 page_away.py PAGE_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

STEP_MS = 40   # the first card's fade-in steps
TICKS_PER_MS = 70.0
RESYNC_MS = 250  # web_resync_ms: further behind than this, the pace starts again
STEPS_JS = ('(t => t.waits.filter((v, i) => i %% 4 == 0 && t.waits[i + 2] == %d && v > %r).length)(tribute.timing)')


def main():
    server = headless.Server(headless.folder_routes(sys.argv[1]))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 670)
        browser.navigate(server.url('/'))
        started = browser.wait_for('window.tribute && tribute.timing && tribute.timing.waits.length >= 4 * 16', 60)
        # A frozen page comes back hidden, with its timers throttled, as a tab in the background.
        browser.call('Page.setWebLifecycleState', {'state': 'frozen'})
        time.sleep(0.5)
        browser.call('Page.setWebLifecycleState', {'state': 'active'})
        hidden = browser.evaluate('document.visibilityState')
        time.sleep(2)
        browser.call('Emulation.setFocusEmulationEnabled', {'enabled': True})
        target = [t for t in browser.call('Target.getTargets', browser=True)['targetInfos'] if t['type'] == 'page']
        browser.call('Target.activateTarget', {'targetId': target[0]['targetId']}, browser=True)
        # The page learns that it is in view again a moment after the call, later on a busy machine.
        shown, back = browser.wait_for('document.visibilityState == "visible" && [document.visibilityState,'
                                       ' performance.now()]', 30) or [browser.evaluate('document.visibilityState'), 0]
        # At least 20 fade steps since (the fade has more than 40 left), however slowly they come.
        browser.wait_for(STEPS_JS % (STEP_MS, back + 100) + ' >= 20', 30)
        log = browser.evaluate('tribute.timing')
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    origins = [log['origins'][i:i + 2] for i in range(0, len(log['origins']), 2)]
    steps = [w for w in waits if w[2] == STEP_MS and w[0] > back + 100]

    # Each wait begins once the one before has ended, at its tick on the pace's clock (the origin in
    # effect then, plus the tick) or after it, never before: a pace that runs ahead is at fault. A
    # timer that fired late on a busy machine leaves a step behind; the steps after it catch it up,
    # each a single yield, as long as it is less than RESYNC_MS behind. Further behind, the pace starts
    # again at once: two steps in a row that far behind on the same origin are a race through missed
    # steps, which is what coming back from hidden must not give.
    def behind(w):
        effect = [o for at, o in origins if at <= w[0]]
        origin = effect[-1] if effect else log['origin']
        return w[0] - (origin + w[1] / TICKS_PER_MS), origin
    late = [behind(w) for w in steps]
    ahead = [round(d, 2) for d, _ in late if d < -1]
    raced = sum(1 for (d1, o1), (d2, o2) in zip(late, late[1:])
                if d1 > RESYNC_MS + STEP_MS and d2 > RESYNC_MS + STEP_MS and o1 == o2)
    gaps = [b[0] - a[0] for a, b in zip(steps, steps[1:])]
    rushed = sum(1 for g in gaps if g < 10)
    worst = max((d for d, _ in late), default=0)
    good = (started and hidden == 'hidden' and shown == 'visible' and log['restarts'] >= 1 and len(steps) >= 10
            and not ahead and not raced and not complaints)
    print('%s hidden (%s), shown again (%s): the pace started again %d times; %d fade steps since, '
          '%d of them under 10 ms after the one before (catching up), the furthest %.1f ms behind its tick; '
          'ahead of their ticks: %s; raced through: %d; console %s'
          % ('ok  ' if good else 'FAIL', hidden, shown, log['restarts'], len(steps), rushed, worst, ahead,
             raced, complaints))
    return 0 if good else 1


if __name__ == '__main__':
    sys.exit(main())
