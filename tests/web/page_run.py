"""page_run.py -- the whole demo in the page, in headless Chromium or Firefox in real time, checked from
one run: the flash's notice over the first card, the holds' screenshots of the framed lit screen against
the memory back-end's frames (the stage filled at one and two device pixels per pixel, and in whole
pixels at one and two), the scroller's length on the page's timing log, palette repaints inside their
waits, the canvas's label following the scenes, the closing message and the play-again button, the
framing at five window sizes at the end, play again and the restart key (each leaving the focus on
Pause), the start time, the files loaded and a quiet console.
    python3 page_run.py PAGE_DIR DEMO_FRAMES WORK_DIR [chromium|firefox]
A browser that is not installed skips the test (exit status 77), saying so."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402
import page_layout  # noqa: E402

CLOSING = ('This was a PC-version for debugging [Kestr->TK]\n'
           'First presented on Drevon 2005 demoparty in Czech Republic.\n')
# The hold after the flight shows the star field, drawn from the C library's rand: the page's library
# (musl) draws other numbers than the build machine's, so that hold (3) is not compared.
# How each hold is shot: filling a stage that holds the lit screen at exactly that many device pixels per
# pixel, or in whole pixels in a window where filling would give more. Hold 0 has the flash's notice over
# it in the first run (the second run's is compared instead).
HOLD_FRAMING = {1: (False, 1), 2: (True, 1), 4: (False, 1), 5: (False, 1), 6: (True, 2)}
SCALED_HOLD = 5  # the credits page, the longest hold, is also shot filling a stage at twice the size
TICKS_PER_MS = 70.0
# The share of palette repaints within their waits a busy machine still reaches: 592 of 639 with a busy
# process a core beside, 581 of 639 at a load of 30 to 55; twice the most missed leaves 80 %.
PALETTE_IN_WAIT = 0.8
# The canvas's label for each scene as it plays, in order (the start-up presents nothing).
SCENE_LABELS = ['three title cards', 'a flight over two scrolling ridges under a star field',
                'the approach of four figures', 'a bright flash and black wipes', 'the credits page',
                'a sine-wave greetings scroller', 'a picture revealed block by block', 'the end']
LABEL_JS = 'document.getElementById("screen").getAttribute("aria-label")'
FRAME_JS = '(r => [r.x, r.y, r.width, r.height])(document.getElementById("frame").getBoundingClientRect())'

check = headless.check


def reference(demo_frames, work):
    """The memory back-end's holds [(png, ms)], its scene starts {name: first present} and its present count."""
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
    """Pixels of the screenshot of the framed lit screen (a PNG file's bytes, a headless.Crop, or decoded
    as (width, height, RGB bytes)) that differ from the reference's lit screen, each reference pixel covering
    scale x scale; and any pixel of the reference outside the lit screen that is not black, which the
    framing would hide."""
    with open(expected_png, 'rb') as f:
        full_width, full_height, frame = headless.png_decode(f.read())
    width, height = page_layout.LIT
    outside = [(x, y) for y in range(full_height) for x in range(full_width) if (x >= width or y >= height)
               and frame[(y * full_width + x) * 3:(y * full_width + x) * 3 + 3] != b'\0\0\0']
    if outside:
        return ['the reference is lit outside the framed screen at %s' % outside[:3]]
    want = b''.join(frame[y * full_width * 3:(y * full_width + width) * 3] for y in range(height))
    w, h, got = headless.decoded(shot)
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


def device_shot(browser):
    """The framed lit screen in device pixels, cut from a shot of the whole window, and its device pixels
    per pixel."""
    x, y, width, height = browser.evaluate(FRAME_JS)
    ratio = browser.evaluate('devicePixelRatio')
    left, top = round(x * ratio), round(y * ratio)
    wide, high = round(width * ratio), round(height * ratio)
    return headless.Crop(browser.window_shot(), left, top, wide, high), browser.evaluate('tribute.scale')


def fit(browser, scale, whole=False):
    """Sets a window in which the page frames the lit screen at the whole scale: filling a stage as wide
    as the lit screen at that scale (and taller), or in whole pixels in a window of the mode's size at
    that scale, where filling would give more. Waits, generously, for the page to have fitted it and
    painted that: the window's size takes effect, and the page's answer to it is laid out and painted,
    frames later, which on a busy machine can be long after the call. Returns the frame's corner, or None."""
    width, height = page_layout.LIT
    page_layout.set_whole(browser, whole)
    window = (800 * scale, 600 * scale) if whole else (width * scale, height * scale + 250)
    browser.viewport(*window)
    # The page fits the frame a moment after the window's size has changed: until then the frame may
    # have the right size at the old place.
    rect = browser.wait_for('innerWidth === %d && innerHeight === %d && tribute.scale === %d && tribute.whole === %s'
                            ' && (r => (s => r.width === %d && r.height === %d && r.x %% 1 === 0 && r.y %% 1 === 0'
                            ' && Math.abs(r.x + r.width / 2 - s.x - s.width / 2) <= 1'
                            ' && Math.abs(r.y + r.height / 2 - s.y - s.height / 2) <= 1 && [r.x, r.y])'
                            '(document.getElementById("stage").getBoundingClientRect()))'
                            '(document.getElementById("frame").getBoundingClientRect())'
                            % (window + (scale, str(whole).lower(), width * scale, height * scale)), 30)
    if rect:
        browser.painted()
    return rect


def main():
    page_dir, demo_frames, work = sys.argv[1:4]
    kind = sys.argv[4] if len(sys.argv) > 4 else 'chromium'
    if kind == 'firefox' and headless.firefox_path() is None:
        print('skipped: firefox-esr is not installed (Debian package firefox-esr)')
        return headless.SKIPPED
    os.makedirs(work, exist_ok=True)
    holds, scenes, present_total = reference(demo_frames, work)
    print('reference: %d presents, holds of %s ms' % (present_total, [ms for _, ms in holds]))

    check(sorted(os.listdir(page_dir)) == ['index.html', 'tribute.js', 'tribute.wasm'],
          'the page folder holds index.html, tribute.js and tribute.wasm only: %s' % sorted(os.listdir(page_dir)))
    server = headless.Server(headless.folder_routes(page_dir))
    browser = headless.browser(kind)
    try:
        browser.viewport(704, 481 + 250)
        browser.navigate(server.url('/'))
        check(browser.wait_for('window.tribute && tribute.timing && tribute.timing.origin !== null', 10) is not None,
              'the demo starts by itself')
        live = browser.evaluate('document.getElementById("message").getAttribute("aria-live")')
        check(live == 'polite', 'the closing message is announced as it comes (aria-live %s)' % live)
        role = browser.evaluate('document.getElementById("screen").getAttribute("role")')
        check(role == 'img', 'the canvas is an image to a screen reader (role %s)' % role)
        # In a window as wide as the lit screen the stage holds it at scale 1, centred top to bottom.
        rect = fit(browser, *reversed(HOLD_FRAMING[1]))
        check(rect is not None and rect[0] == 0, 'the lit screen fills a stage 704 pixels wide at scale 1: %s' % rect)
        rect = rect or [0, 0]
        framing = HOLD_FRAMING[1]
        labels = []
        # Whether the flash's notice lay over the lit screen during the first card's hold.
        notice_js = ('(n => !n.hidden && (a => (b => a.top < b.bottom && b.top < a.bottom && a.left < b.right'
                     ' && b.left < a.right)(document.getElementById("frame").getBoundingClientRect()))'
                     '(document.getElementById("flash").getBoundingClientRect()))(document.getElementById("notice"))')
        noticed = None

        shots, scaled = {}, None
        # The waits so far, whether one is in progress, its start and length, the page's clock, the
        # exit status, and how many holds (waits of a second or more) there have been.
        state_js = ('(t => [t.waits.length / 4, t.waiting, t.waits[t.waits.length - 4], t.waits[t.waits.length - 2],'
                    ' performance.now(), tribute.status, t.waits.filter((v, i) => i % 4 == 2 && v >= 1000).length])'
                    '(tribute.timing)')
        end = time.monotonic() + 200
        while time.monotonic() < end:
            count, waiting, since, ms, now, status, held = browser.evaluate(state_js)
            label = browser.evaluate(LABEL_JS)
            if not labels or labels[-1] != label:
                labels.append(label)
            if status is not None:
                break
            hold = held - 1 if waiting and ms >= 1000 else None
            if hold == 0 and noticed is None and now - since >= 150:
                noticed = browser.evaluate(notice_js)
                continue
            if hold in HOLD_FRAMING and HOLD_FRAMING[hold] != framing:
                # Not framed for this hold yet (the last one ran short): left unshot, and said so below.
                hold = None
            if (hold in HOLD_FRAMING and hold not in shots and now - since >= 150
                    and ms - (now - since) > 400 and browser.evaluate('document.getElementById("notice").hidden')):
                # Captured now and decoded after the run: the state read right after the capture
                # then tells whether the capture fell within the hold.
                scale = framing[1]
                shot = browser.capture(rect[0], rect[1], 704 * scale, 481 * scale)
                still = browser.evaluate(state_js)
                if still[0] == count and still[1]:
                    shots[hold] = (shot, framing)
                    if hold == SCALED_HOLD:
                        # Shot only once the canvas is laid out and painted at twice the size, and
                        # kept only if the hold was still on after the shot.
                        began = time.monotonic()
                        fitted = fit(browser, 2)
                        shot = browser.capture(fitted[0], fitted[1], 1408, 962) if fitted else None
                        still = browser.evaluate(state_js)
                        if fitted and still[0] == count and still[1]:
                            scaled = shot
                        print('hold %d at twice the size: canvas fitted %s, shot %.0f ms after the resize, '
                              'hold still on %s' % (hold, fitted, 1000 * (time.monotonic() - began),
                                                    still[0] == count and bool(still[1])))
                        check(fitted, 'the lit screen fills a stage 1408 pixels wide at scale 2: %s' % fitted)
                    # Framed for the next hold to be shot while the demo moves on to it.
                    later = [k for k in sorted(HOLD_FRAMING) if k > hold]
                    if later:
                        framing = HOLD_FRAMING[later[0]]
                        rect = fit(browser, framing[1], framing[0])
                        check(rect is not None, 'the lit screen is framed for hold %d (%s at scale %d): %s'
                              % (later[0], 'whole pixels' if framing[0] else 'filling', framing[1], rect))
                        rect = rect or [0, 0]
            time.sleep(0.05)
        log = browser.evaluate('(t => ({presents: t.presents, waits: t.waits, origin: t.origin, end: t.end,'
                               ' resyncs: t.resyncs,'
                               ' status: tribute.status, message: document.getElementById("message").textContent,'
                               ' again: !document.getElementById("again").hidden,'
                               ' notice: document.getElementById("notice").hidden, state: tribute.state}))(tribute.timing)')
        urls = browser.requested_urls()
        # The end at each window size: the closing message and the controls in view.
        page_layout.check_sizes(browser, check, work, 'end', ['message', 'again', 'whole', 'fullscreen', 'help'])
        rect = fit(browser, 1) or [0, 0]
        # Play again: a fresh instance of the module, from the start, with the message cleared, the
        # focus on Pause, and no notice over the picture (the first run gave it).
        browser.evaluate('document.getElementById("again").click()')
        first_hold_js = ('(t => tribute.runs === %d && t.waiting && t.waits[t.waits.length - 2] >= 1000'
                         ' && performance.now() - t.waits[t.waits.length - 4] >= 150'
                         ' && [document.getElementById("message").textContent,'
                         ' document.getElementById("again").hidden, t.presents.length / 2, document.activeElement.id,'
                         ' document.getElementById("notice").hidden])(tribute.timing)')
        # The bar is lower without the closing message: the frame is where it is now.
        again = browser.wait_for(first_hold_js % 2, 10)
        rect = browser.evaluate(FRAME_JS)
        replay = browser.capture(rect[0], rect[1], 704, 481) if again else None
        # The restart key in the middle of the first card's fade-out, on a phone at 3 device pixels per
        # CSS pixel in whole pixels: a fresh run whose first card holds as the memory back-end's, each pixel one
        # device pixel (two in Firefox, whose narrowest window is wider; and the run given up on draws
        # nothing more).
        browser.wait_for('tribute.timing.waits.length >= 4 * 70', 20)
        page_layout.set_whole(browser, True)
        browser.evaluate('document.activeElement.blur()')
        browser.viewport(390, 844, 3)
        browser.wait_for('innerWidth === %d && devicePixelRatio === 3' % max(390, browser.narrowest), 10)
        browser.painted()
        browser.press('R')
        restarted = browser.wait_for(first_hold_js % 3, 10)
        rerun = device_shot(browser) if restarted else None
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()

    check(log['status'] == 0, 'the demo ran to its end, exit status %s' % log['status'])
    check(log['message'] == CLOSING, 'the closing message under the canvas: %r' % log['message'])
    check(log['again'], 'the play-again button is shown at the end')
    check(log['state'] == 'ended' and log['notice'], 'at the end the page is ended with no notice over the screen: '
          '%s, notice hidden %s' % (log['state'], log['notice']))
    check(noticed is True, 'the flash\'s notice lies over the picture in the first card\'s hold: %s' % noticed)
    check(again == ['', True, 1, 'pause', True], 'play again clears the message, hides its button, runs anew with '
          'the focus on Pause and no notice over the picture: %s' % again)
    if replay is not None:
        bad = compare(replay, holds[0][0], 1)
        check(not bad, 'the second run holds its first card as the run on the memory back-end does, filling the stage at scale 1%s'
              % (': %s' % bad if bad else ''))
    check(restarted == ['', True, 1, 'pause', True], 'R in the first card restarts the demo from the start, the '
          'focus on Pause: %s' % restarted)
    if rerun is not None:
        shot, scale = rerun
        bad = compare(shot, holds[0][0], scale) if scale in (1, 2, 3) else ['scale %s' % scale]
        check(not bad, 'the restarted run holds its first card as the run on the memory back-end does, in whole pixels at %s device '
              'pixels per pixel on a phone%s' % (scale, ': %s' % bad if bad else ''))
    prefix = 'tribute, a graphics demo: '
    # Loading, and the start-up (which presents nothing), may come and go between two looks.
    while labels and labels[0] in (prefix + 'loading', prefix + 'starting'):
        labels.pop(0)
    check(labels == [prefix + s for s in SCENE_LABELS], 'the canvas\'s label names each scene as it plays: %s' % labels)
    presents = [(log['presents'][i], log['presents'][i + 1]) for i in range(0, len(log['presents']), 2)]
    check(len(presents) == present_total, 'every present reached the canvas: %d of %d' % (len(presents), present_total))
    check(presents and presents[0][0] < 1000, 'the first frame is on the canvas %.0f ms after the page began to load'
          % (presents[0][0] if presents else -1))
    check(sorted(u.split('/', 3)[3] for u in urls) == ['', 'tribute.js', 'tribute.wasm'],
          'the page loads no file other than its own: %s' % urls)
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])

    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    page_holds = [w[2] for w in waits if w[2] >= 1000]
    check(page_holds == [ms for _, ms in holds], 'the page holds as the run on the memory back-end does: %s' % page_holds)
    for k, (png, ms) in enumerate(holds):
        if k not in HOLD_FRAMING:
            continue
        if k not in shots:
            check(False, 'hold %d (%d ms) was shot' % (k, ms))
            continue
        shot, (whole, scale) = shots[k]
        bad = compare(shot, png, scale)
        check(not bad, 'hold %d (%d ms) equals the frame on the memory back-end pixel for pixel, %s at scale %d%s'
              % (k, ms, 'in whole pixels' if whole else 'filling the stage', scale, ': %s' % bad if bad else ''))
    if scaled is None:
        check(False, 'hold %d was shot at twice the size' % SCALED_HOLD)
    else:
        bad = compare(scaled, holds[SCALED_HOLD][0], 2)
        check(not bad, 'filling the stage at twice the size each pixel of hold %d is a 2 x 2 square of its colour%s'
              % (SCALED_HOLD, ': %s' % bad if bad else ''))

    if len(presents) == present_total:
        first, after = scenes['scroller'], scenes['picture']
        # Without the starts again after stalls of a busy machine (each moves the origin on by its
        # stall), which are reported.
        stalls = [shift for at, shift in zip(log['resyncs'][0::2], log['resyncs'][1::2])
                  if presents[first][0] < at <= presents[after][0]]
        measured = presents[after][0] - presents[first][0] - sum(stalls)
        wanted = (presents[after][1] - presents[first][1]) / TICKS_PER_MS
        check(abs(measured - wanted) <= 0.02 * wanted,
              'the scroller (presents %d to %d) lasts %.0f ms%s against its reference %.0f ms (%.2f %%)'
              % (first, after - 1, measured, ' besides %d stalls of %.0f ms' % (len(stalls), sum(stalls))
                 if stalls else '', wanted, 100 * (measured - wanted) / wanted))
        late = sorted(t - log['origin'] - ticks / TICKS_PER_MS for t, ticks in presents)
        print('present lateness: median %.1f ms, 95th percentile %.1f ms, largest %.1f ms'
              % (late[len(late) // 2], late[len(late) * 95 // 100], late[-1]))
        whole = log['end'] - log['origin']
        print('whole run %.2f s against %.2f s of reference' % (whole / 1000, (waits[-1][1] + waits[-1][2] * 70) / 70000))
    # Every wait after palette writes begins with their repaint (the pace's own tests hold that in virtual
    # time). That it comes before the wait's end hangs on the machine: a repaint late by more than its
    # wait, often a retrace's 14 ms, is outside it. On a quiet machine nearly all are inside
    # (bench/web_bench.py prints how many); the bound catches a page that no longer repaints at a wait's
    # start, or late as a rule, with room for one busy process a core beside the run.
    # Each against the origin in effect when it came (each start again after a stall moves it on).
    resyncs = list(zip(log['resyncs'][0::2], log['resyncs'][1::2]))
    painted = [w for w in waits if w[3]]
    inside = [w for w in painted if w[0] - log['origin'] + sum(shift for at, shift in resyncs if at > w[0])
              < (w[1] + w[2] * TICKS_PER_MS) / TICKS_PER_MS]
    check(painted and len(inside) >= PALETTE_IN_WAIT * len(painted),
          'palette writes reach the canvas within the wait they precede: %d of %d (at least %.0f %% wanted)'
          % (len(inside), len(painted), 100 * PALETTE_IN_WAIT))
    return headless.verdict()


if __name__ == '__main__':
    sys.exit(main())
