"""page_failures.py -- tribute.js on pages where the probe must fail: no canvas at all, and a canvas that
gives no 2D context. Each shows "VESA NOT DETECTED!!!" on the page with exit status 255 and draws nothing.
    python3 page_failures.py PAGE_DIR"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = [('no_canvas.html', 'a page without a canvas'), ('no_context.html', 'a canvas with no 2D context')]


def main():
    page_dir = sys.argv[1]
    routes = {'/tribute.js': os.path.join(page_dir, 'tribute.js'),
              '/tribute.wasm': os.path.join(page_dir, 'tribute.wasm')}
    for name, _ in CASES:
        routes['/' + name] = os.path.join(HERE, name)
    server = headless.Server(routes)
    browser = headless.Chromium()
    failures = 0
    try:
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
    finally:
        browser.close()
        server.close()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
