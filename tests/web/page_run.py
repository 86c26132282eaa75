"""page_run.py -- the whole demo in the page, in headless Chromium in real time, checked from one run:
the holds' screenshots against the recording back-end's frames (and one at twice the size), the
scroller's length on the page's timing log, palette repaints inside their waits, the closing message
and the play-again button, the start time, the files loaded and a quiet console.
    python3 page_run.py PAGE_DIR DEMO_FRAMES WORK_DIR"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

CLOSING = ('This was a PC-version for debugging [Kestr->TK]\n'
           'First presented on Drevon 2005 demoparty in Czech Republic.\n')
# The hold after the flight shows the star field, drawn from the C library's rand: the page's library
# (musl) draws other numbers than the host's, so that hold is not compared.
RANDOM_HOLDS = {3}
SCALED_HOLD = 5  # the credits page, the longest hold, is also shot at twice the size
TICKS_PER_MS = 70.0

failures = []


def check(condition, text):
    print(('ok   ' if condition else 'FAIL ') + text)
    if not condition:
        failures.append(text)


def reference(demo_frames, work):
    """The recording's holds [(png, ms)], its scene starts {name: first present} and its present count."""
    holds = []
    out = subprocess.run([demo_frames, '--holds', work], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        words = line.split()   # FILE wait MS ms after present N
        holds.append((words[0], int(words[2])))
    scenes, total = {}, None
    out = subprocess.run([demo_frames, '--list'], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, rest = line[:16].strip(), line[16:].split()
        if name == 'total':
            total = int(rest[0])
        else:
            scenes[name] = int(rest[2])
    return holds, scenes, total


def compare(shot, expected_png, scale):
    """Pixels of the screenshot (a PNG file's bytes) that differ from the reference, each reference pixel
    covering scale x scale."""
    with open(expected_png, 'rb') as f:
        width, height, want = headless.png_decode(f.read())
    w, h, got = headless.png_decode(shot)
    if (w, h) != (width * scale, height * scale):
        return ['size %dx%d, expected %dx%d' % (w, h, width * scale, height * scale)]
    bad = []
    for y in range(h):
        row = got[y * w * 3:(y + 1) * w * 3]
        ref = want[(y // scale) * width * 3:(y // scale + 1) * width * 3]
        if scale != 1:
            ref = b''.join(ref[x * 3:x * 3 + 3] * scale for x in range(width))
        if row != ref:
            for x in range(w):
                if row[x * 3:x * 3 + 3] != ref[x * 3:x * 3 + 3]:
                    bad.append((x, y, tuple(row[x * 3:x * 3 + 3]), tuple(ref[x * 3:x * 3 + 3])))
                    if len(bad) >= 5:
                        return bad
    return bad


def fit(browser, scale, bar):
    """Sets the window to a stage of 800 x 600 times scale and waits, generously, for the page to have
    fitted the canvas to it and painted that: the window's size takes effect, and the page's answer to it
    is laid out and painted, frames later, which on a busy machine can be long after the call."""
    width, height = 800 * scale, 600 * scale
    browser.viewport(width, height + bar)
    rect = browser.wait_for('(r => r.width === %d && r.height === %d && r.x === 0 && r.y === 0)'
                            '(document.getElementById("screen").getBoundingClientRect())' % (width, height), 30)
    if rect:
        browser.painted()
    return bool(rect)


def main():
    page_dir, demo_frames, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    holds, scenes, present_total = reference(demo_frames, work)
    print('reference: %d presents, holds of %s ms' % (present_total, [ms for _, ms in holds]))

    check(sorted(os.listdir(page_dir)) == ['index.html', 'tribute.js', 'tribute.wasm'],
          'the page folder holds index.html, tribute.js and tribute.wasm only: %s' % sorted(os.listdir(page_dir)))
    server = headless.Server(headless.folder_routes(page_dir))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 670)
        browser.navigate(server.url('/'))
        check(browser.wait_for('window.tribute && tribute.timing && tribute.timing.origin !== null', 10) is not None,
              'the demo starts by itself')
        # The stage (the window less the bar under it) at exactly 800 x 600: the canvas at scale 1.
        bar = browser.evaluate('innerHeight - document.getElementById("stage").clientHeight')
        browser.viewport(800, 600 + bar)
        rect = browser.wait_for('(r => r.width === 800 && r.height === 600 && [r.x, r.y])'
                                '(document.getElementById("screen").getBoundingClientRect())', 5)
        check(rect == [0, 0], 'the canvas fills an 800 x 600 stage at scale 1: %s' % rect)

        shots, scaled = {}, None
        # The waits so far, whether one is in progress, its start and length, the page's clock, the
        # exit status, and how many holds (waits of a second or more) there have been.
        state_js = ('(t => [t.waits.length / 4, t.waiting, t.waits[t.waits.length - 4], t.waits[t.waits.length - 2],'
                    ' performance.now(), tribute.status, t.waits.filter((v, i) => i % 4 == 2 && v >= 1000).length])'
                    '(tribute.timing)')
        end = time.monotonic() + 200
        while time.monotonic() < end:
            count, waiting, since, ms, now, status, held = browser.evaluate(state_js)
            if status is not None:
                break
            hold = held - 1 if waiting and ms >= 1000 else None
            if hold is not None and hold not in shots and now - since >= 150 and ms - (now - since) > 400:
                # Captured now and decoded after the run: the state read right after the capture
                # then tells whether the capture fell within the hold.
                shot = browser.capture(0, 0, 800, 600)
                still = browser.evaluate(state_js)
                if still[0] == count and still[1]:
                    shots[hold] = shot
                    if hold == SCALED_HOLD:
                        # Shot only once the canvas is laid out and painted at twice the size, and
                        # kept only if the hold was still on after the shot.
                        began = time.monotonic()
                        fitted = fit(browser, 2, bar)
                        shot = browser.capture(0, 0, 1600, 1200) if fitted else None
                        still = browser.evaluate(state_js)
                        if fitted and still[0] == count and still[1]:
                            scaled = shot
                        print('hold %d at twice the size: canvas fitted %s, shot %.0f ms after the resize, '
                              'hold still on %s' % (hold, fitted, 1000 * (time.monotonic() - began),
                                                    still[0] == count and bool(still[1])))
                        check(fitted, 'the canvas fits a 1600 x 1200 stage at scale 2')
                        check(fit(browser, 1, bar), 'the canvas is back at scale 1 after the shot at twice the size')
            time.sleep(0.05)
        log = browser.evaluate('(t => ({presents: t.presents, waits: t.waits, origin: t.origin, end: t.end,'
                               ' status: tribute.status, message: document.getElementById("message").textContent,'
                               ' again: !document.getElementById("again").hidden}))(tribute.timing)')
        urls = browser.requested_urls()
        # Play again: a fresh instance of the module, from the start, with the message cleared.
        browser.evaluate('document.getElementById("again").click()')
        again = browser.wait_for('(t => tribute.runs === 2 && t.waiting && t.waits[t.waits.length - 2] >= 1000'
                                 ' && performance.now() - t.waits[t.waits.length - 4] >= 150'
                                 ' && [document.getElementById("message").textContent,'
                                 ' document.getElementById("again").hidden])(tribute.timing)', 10)
        replay = browser.capture(0, 0, 800, 600) if again else None
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()

    check(log['status'] == 0, 'the demo ran to its end, exit status %s' % log['status'])
    check(log['message'] == CLOSING, 'the closing message under the canvas: %r' % log['message'])
    check(log['again'], 'the play-again button is shown at the end')
    check(again == ['', True], 'play again clears the message, hides its button and runs anew: %s' % again)
    if replay is not None:
        bad = compare(replay, holds[0][0], 1)
        check(not bad, 'the second run holds its first card as the first did%s' % (': %s' % bad if bad else ''))
    presents = [(log['presents'][i], log['presents'][i + 1]) for i in range(0, len(log['presents']), 2)]
    check(len(presents) == present_total, 'every present reached the canvas: %d of %d' % (len(presents), present_total))
    check(presents and presents[0][0] < 1000, 'the first frame is on the canvas %.0f ms after the page began to load'
          % (presents[0][0] if presents else -1))
    check(sorted(u.split('/', 3)[3] for u in urls) == ['', 'tribute.js', 'tribute.wasm'],
          'the page loads no file other than its own: %s' % urls)
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])

    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    page_holds = [w[2] for w in waits if w[2] >= 1000]
    check(page_holds == [ms for _, ms in holds], 'the page holds as the recording does: %s' % page_holds)
    for k, (png, ms) in enumerate(holds):
        if k in RANDOM_HOLDS:
            continue
        if k not in shots:
            check(False, 'hold %d (%d ms) was shot' % (k, ms))
            continue
        bad = compare(shots[k], png, 1)
        check(not bad, 'hold %d (%d ms) equals the recording pixel for pixel%s' % (k, ms, ': %s' % bad if bad else ''))
    if scaled is None:
        check(False, 'hold %d was shot at twice the size' % SCALED_HOLD)
    else:
        bad = compare(scaled, holds[SCALED_HOLD][0], 2)
        check(not bad, 'at twice the size each pixel of hold %d is a 2 x 2 square of its colour%s'
              % (SCALED_HOLD, ': %s' % bad if bad else ''))

    if len(presents) == present_total:
        first, after = scenes['scroller'], scenes['picture']
        measured = presents[after][0] - presents[first][0]
        wanted = (presents[after][1] - presents[first][1]) / TICKS_PER_MS
        check(abs(measured - wanted) <= 0.02 * wanted,
              'the scroller (presents %d to %d) lasts %.0f ms against its reference %.0f ms (%.2f %%)'
              % (first, after - 1, measured, wanted, 100 * (measured - wanted) / wanted))
        late = sorted(t - log['origin'] - ticks / TICKS_PER_MS for t, ticks in presents)
        print('present lateness: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms'
              % (late[len(late) // 2], late[len(late) * 95 // 100], late[-1]))
        whole = log['end'] - log['origin']
        print('whole run %.2f s against %.2f s of reference' % (whole / 1000, (waits[-1][1] + waits[-1][2] * 70) / 70000))
    painted = [w for w in waits if w[3]]
    inside = [w for w in painted if w[0] - log['origin'] < (w[1] + w[2] * TICKS_PER_MS) / TICKS_PER_MS]
    check(painted and len(inside) >= 0.95 * len(painted),
          'palette writes reach the canvas within the wait they precede: %d of %d' % (len(inside), len(painted)))
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
