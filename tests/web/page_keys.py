"""page_keys.py -- the page's controls by keyboard, mouse and touch: Tab reaches every button with a
visible focus, Enter presses the focused one, Space on a button presses that button only, W and the
Whole pixels button switch the framing (remembered by the browser across a reload), a click or a tap on
the picture pauses and resumes, F enters full screen (the lit screen filling the whole screen, the
controls over it, which leave after a few seconds of play and come back on a move of the mouse, and the
on-screen way out shown) and Escape leaves it, as does the on-screen button. Keys with Ctrl, Alt or
Meta are the browser's. A window too small for the lit screen at one device pixel per pixel gets it
scaled down smoothly. Full screen at 1366 x 768 is shot to WORK_DIR for a person to look at.
    python3 page_keys.py PAGE_DIR WORK_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402
import page_layout  # noqa: E402

check = headless.check


FOCUS_JS = ('(e => [e.id, getComputedStyle(e).outlineStyle, parseFloat(getComputedStyle(e).outlineWidth)])'
            '(document.activeElement)')
FULL_JS = ('[document.fullscreenElement && document.fullscreenElement.tagName,'
           ' getComputedStyle(document.getElementById("leave")).display]')
# Whether the controls are out of the way in full screen, and how the bar is shown.
IDLE_JS = ('[document.body.classList.contains("idle"), getComputedStyle(document.getElementById("bar")).opacity,'
           ' getComputedStyle(document.getElementById("bar")).position]')
# The least and most seconds the controls stay after the last move while the demo plays: a few seconds,
# with the bound twice the worst lateness seen of the page's timer on a loaded machine.
IDLE_AFTER_S, IDLE_BOUND_S = 3, 8


def click(browser, x, y):
    """A click of the mouse's left button at (x, y) in CSS pixels."""
    for kind in ('mousePressed', 'mouseReleased'):
        browser.call('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': 'left', 'clickCount': 1})


def centre(browser, element_id):
    return browser.evaluate('(r => [r.x + r.width / 2, r.y + r.height / 2])(document.getElementById("%s")'
                            '.getBoundingClientRect())' % element_id)


def main():
    work = sys.argv[2]
    os.makedirs(work, exist_ok=True)
    server = headless.Server(headless.folder_routes(sys.argv[1]))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 600)
        browser.navigate(server.url('/'))
        check(browser.wait_for('window.tribute && tribute.state === "playing"', 20) is not None, 'the demo plays')
        # Tab goes through the shown buttons in order, each with a visible outline.
        order = []
        for _ in range(4):
            browser.press('Tab')
            order.append(browser.evaluate(FOCUS_JS))
        check([f[0] for f in order] == ['pause', 'restart', 'whole', 'fullscreen'] and
              all(f[1] != 'none' and f[2] >= 1 for f in order),
              'Tab reaches Pause, Restart, Whole pixels and Full screen, each with a visible focus: %s' % order)
        # Back to Pause: Enter presses it, and Space on it presses it again (it does not also act as the
        # page's pause key, which would undo it).
        browser.evaluate('document.getElementById("pause").focus()')
        browser.press('Enter')
        entered = browser.wait_for('tribute.state === "paused" && [tribute.state, document.activeElement.id]', 5)
        browser.press('Space')
        spaced = browser.wait_for('tribute.state === "playing" && [tribute.state, tribute.timing.pauses.length / 3]', 5)
        check(entered == ['paused', 'pause'] and spaced == ['playing', 1],
              'Enter on Pause pauses (%s); Space on it resumes, once (%s)' % (entered, spaced))
        # Ctrl+K is the browser's: the page stays as it is.
        browser.call('Input.dispatchKeyEvent', {'type': 'keyDown', 'key': 'k', 'code': 'KeyK', 'modifiers': 2,
                                                'windowsVirtualKeyCode': 75})
        browser.call('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': 'k', 'code': 'KeyK', 'modifiers': 2,
                                                'windowsVirtualKeyCode': 75})
        time.sleep(0.3)
        check(browser.evaluate('tribute.state') == 'playing', 'Ctrl+K leaves the demo playing')

        # W and the Whole pixels button switch the framing, and the browser remembers it across a reload.
        browser.evaluate('document.activeElement.blur()')
        filled = browser.evaluate('[tribute.whole, tribute.scale]')
        browser.press('W')
        whole = browser.wait_for('tribute.whole && [tribute.scale, document.getElementById("whole")'
                                 '.getAttribute("aria-pressed"), localStorage.getItem("tribute.wholePixels")]', 5)
        check(filled[0] is False and filled[1] > 1 and whole == [1, 'true', '1'],
              'W gives whole pixels in an 800 x 600 window: filling at %s, then %s' % (filled, whole))
        browser.navigate(server.url('/'))
        kept = browser.wait_for('window.tribute && tribute.state === "playing" && [tribute.whole, tribute.scale,'
                                ' document.getElementById("whole").getAttribute("aria-pressed")]', 20)
        browser.evaluate('document.getElementById("whole").click()')
        back = browser.wait_for('!tribute.whole && [tribute.scale > 1, localStorage.getItem("tribute.wholePixels")]', 5)
        check(kept == [True, 1, 'true'] and back == [True, '0'],
              'whole pixels are remembered across a reload (%s); the button fills the stage again (%s)' % (kept, back))

        # A click on the picture pauses, another resumes.
        x, y = centre(browser, 'frame')
        click(browser, x, y)
        clicked = browser.wait_for('tribute.state === "paused" && [tribute.paused, document.getElementById("said")'
                                   '.textContent]', 5)
        click(browser, x, y)
        unclicked = browser.wait_for('tribute.state === "playing" && document.getElementById("said").textContent', 5)
        check(clicked == ['viewer', 'Paused'] and unclicked == 'Playing',
              'a click on the picture pauses (%s) and another resumes (%s), told to a screen reader'
              % (clicked, unclicked))
        # So does a finger's tap.
        browser.touch(True)
        browser.tap(x, y)
        tapped = browser.wait_for('tribute.state === "paused" && tribute.paused', 5)
        browser.tap(x, y)
        untapped = browser.wait_for('tribute.state === "playing" && tribute.state', 5)
        browser.touch(False)
        check(tapped == 'viewer' and untapped == 'playing', 'a tap on the picture pauses (%s) and another resumes (%s)'
              % (tapped, untapped))

        browser.evaluate('document.activeElement.blur()')
        browser.viewport(1366, 768)
        browser.wait_for('innerWidth === 1366', 10)
        browser.press('F')
        full = browser.wait_for('document.fullscreenElement && ' + FULL_JS, 10)
        browser.painted()
        measured = browser.evaluate(page_layout.MEASURE_JS)
        framed = page_layout.faults(measured)
        check(full == ['HTML', 'block'] and not framed and measured['stage'][2:] == measured['inner'],
              'F shows the page full screen with its way out, the lit screen filling the whole screen %s: %s %s'
              % (measured['inner'], full, framed))
        with open(os.path.join(work, 'full-1366x768.png'), 'wb') as f:
            f.write(browser.window_shot())
        # The controls lie over the picture, leave after a few seconds of play and come back on a move of
        # the mouse.
        began = time.monotonic()
        shown = browser.evaluate(IDLE_JS)
        idle = browser.wait_for('document.body.classList.contains("idle") && ' + IDLE_JS, IDLE_BOUND_S)
        took = time.monotonic() - began
        with open(os.path.join(work, 'full-1366x768-idle.png'), 'wb') as f:
            f.write(browser.window_shot())
        browser.call('Input.dispatchMouseEvent', {'type': 'mouseMoved', 'x': 600, 'y': 300})
        moved = browser.wait_for('!document.body.classList.contains("idle") && ' + IDLE_JS, 5)
        check(shown[:2] == [False, '1'] and shown[2] == 'fixed' and idle is not None and idle[0]
              and took >= IDLE_AFTER_S - 0.5 and moved is not None,
              'in full screen the controls lie over the picture (%s), leave after %.1f s of play (%s) and come back '
              'on a move of the mouse (%s)' % (shown, took, idle, moved))
        # Paused, they stay.
        browser.press('Space')
        time.sleep(IDLE_AFTER_S + 1)
        stays = browser.evaluate('[tribute.state, document.body.classList.contains("idle")]')
        browser.press('Space')
        check(stays == ['paused', False], 'paused in full screen, the controls stay: %s' % stays)
        browser.press('Escape')
        left = browser.wait_for('!document.fullscreenElement && ' + FULL_JS, 10)
        check(left == [None, 'none'], 'Escape leaves full screen: %s' % left)
        browser.press('F')
        browser.wait_for('document.fullscreenElement', 10)
        # A click on the way out, which lies on the picture, is the button's alone: the demo plays on.
        # (Headless Chromium's mouse presses in full screen do not reach the page: the click is the page's.)
        browser.evaluate('document.getElementById("leave").click()')
        left = browser.wait_for('!document.fullscreenElement && ' + FULL_JS + '.concat([tribute.state])', 10)
        check(left == [None, 'none', 'playing'], 'the on-screen Leave full screen button leaves it and only that: %s'
              % left)
        # A window too small for one device pixel per pixel: the lit screen scaled down smoothly to fit.
        browser.viewport(600, 450)
        browser.wait_for('innerWidth === 600', 10)
        browser.painted()
        small = browser.evaluate(page_layout.MEASURE_JS)
        framed = page_layout.faults(small)
        check(small['scale'] < 1 and small['rendering'] == 'auto' and not framed,
              'in a 600 x 450 window the lit screen is scaled by %.3f, drawn %s%s'
              % (small['scale'], small['rendering'], ': %s' % framed if framed else ''))
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    check(not complaints, 'the console has no error or warning: %s' % complaints[:5])
    return headless.verdict()


if __name__ == '__main__':
    sys.exit(main())
