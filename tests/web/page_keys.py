"""page_keys.py -- the page's controls by keyboard: Tab reaches every button with a visible focus, Enter
presses the focused one, Space on a button presses that button only, F enters full screen (the lit
screen framed centred on the whole screen, the on-screen way out shown) and Escape leaves it, as does the
on-screen button. Keys with Ctrl, Alt or Meta are the browser's. A window too small for the lit screen
at one device pixel per pixel gets it scaled down smoothly.
    python3 page_keys.py PAGE_DIR"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402
import page_layout  # noqa: E402

check = headless.check


FOCUS_JS = ('(e => [e.id, getComputedStyle(e).outlineStyle, parseFloat(getComputedStyle(e).outlineWidth)])'
            '(document.activeElement)')
FULL_JS = ('[document.fullscreenElement && document.fullscreenElement.id,'
           ' getComputedStyle(document.getElementById("leave")).display]')


def main():
    server = headless.Server(headless.folder_routes(sys.argv[1]))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 600)
        browser.navigate(server.url('/'))
        check(browser.wait_for('window.tribute && tribute.state === "playing"', 20) is not None, 'the demo plays')
        # Tab goes through the shown buttons in order, each with a visible outline.
        order = []
        for _ in range(3):
            browser.press('Tab')
            order.append(browser.evaluate(FOCUS_JS))
        check([f[0] for f in order] == ['pause', 'restart', 'fullscreen'] and
              all(f[1] != 'none' and f[2] >= 1 for f in order),
              'Tab reaches Pause, Restart and Full screen, each with a visible focus: %s' % order)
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

        browser.evaluate('document.activeElement.blur()')
        browser.press('F')
        full = browser.wait_for('document.fullscreenElement && ' + FULL_JS, 10)
        browser.painted()
        framed = page_layout.faults(browser.evaluate(page_layout.MEASURE_JS))
        check(full == ['stage', 'block'] and not framed,
              'F shows the stage full screen with its way out, the lit screen framed as in the window: %s %s'
              % (full, framed))
        browser.press('Escape')
        left = browser.wait_for('!document.fullscreenElement && ' + FULL_JS, 10)
        check(left == [None, 'none'], 'Escape leaves full screen: %s' % left)
        browser.press('F')
        browser.wait_for('document.fullscreenElement', 10)
        browser.evaluate('document.getElementById("leave").click()')
        left = browser.wait_for('!document.fullscreenElement && ' + FULL_JS, 10)
        check(left == [None, 'none'], 'the on-screen Leave full screen button leaves it: %s' % left)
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
