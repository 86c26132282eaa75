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


def main():
    server = headless.Server(headless.folder_routes(sys.argv[1]))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 670)
        browser.navigate(server.url('/'))
        browser.wait_for('window.tribute && tribute.timing && tribute.timing.waits.length >= 4 * 16', 10)
        # A frozen page comes back hidden, with its timers throttled, as a tab in the background.
        browser.call('Page.setWebLifecycleState', {'state': 'frozen'})
        time.sleep(0.5)
        browser.call('Page.setWebLifecycleState', {'state': 'active'})
        hidden = browser.evaluate('document.visibilityState')
        time.sleep(2)
        browser.call('Emulation.setFocusEmulationEnabled', {'enabled': True})
        target = [t for t in browser.call('Target.getTargets', browser=True)['targetInfos'] if t['type'] == 'page']
        browser.call('Target.activateTarget', {'targetId': target[0]['targetId']}, browser=True)
        shown, back = browser.evaluate('[document.visibilityState, performance.now()]')
        time.sleep(1.2)
        log = browser.evaluate('tribute.timing')
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    steps = [w[0] for w in waits if w[2] == STEP_MS and w[0] > back + 100]
    gaps = [b - a for a, b in zip(steps, steps[1:])]
    # Racing through missed steps gives one yield each, a few ms apart; paced steps are 40 ms apart,
    # one now and then less when it catches up a timer that fired late on a busy machine.
    span = steps[-1] - steps[0] if steps else 0
    rushed = sum(1 for g in gaps if g < 10)
    good = (hidden == 'hidden' and shown == 'visible' and log['restarts'] >= 1 and len(steps) >= 10
            and rushed <= 2 and span >= 0.9 * STEP_MS * (len(steps) - 1) and not complaints)
    print('%s hidden (%s), shown again (%s): the pace started again %d times; %d fade steps since in %.0f ms, '
          '%d of them under 10 ms after the one before; console %s'
          % ('ok  ' if good else 'FAIL', hidden, shown, log['restarts'], len(steps), span, rushed, complaints))
    return 0 if good else 1


if __name__ == '__main__':
    sys.exit(main())
