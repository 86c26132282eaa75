"""page_card.py -- the page of an unpacked release plays from a plain static server: in headless Chromium
it starts by itself and, during the hold of title card 3, shows the memory back-end's frame of that
hold pixel for pixel. (Card 3: over the earlier cards lies the flash's notice, for the first seconds.)
    python3 page_card.py PAGE_DIR DEMO_FRAMES WORK"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'web'))
import headless  # noqa: E402
import page_layout  # noqa: E402
import page_run  # noqa: E402

CARD_PRESENT = 4   # title card 3 is the demo's fifth present; its hold follows it


def main():
    page_dir, demo_frames, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    out = subprocess.run([demo_frames, '--holds', work], check=True, capture_output=True, text=True).stdout
    holds = [line.split() for line in out.splitlines()]   # FILE wait MS ms after present N
    ordinal = [i for i, h in enumerate(holds) if int(h[6]) == CARD_PRESENT][0]
    expected = holds[ordinal][0]

    server = headless.Server(headless.folder_routes(page_dir))
    browser = headless.Chromium()
    shot = None
    try:
        browser.viewport(800, 600)
        browser.navigate(server.url('/'))
        started = browser.wait_for('window.tribute && tribute.timing && tribute.timing.origin !== null', 30)
        # The page frames the lit screen at scale 1 in an 800 x 600 window.
        rect = page_run.fit(browser, 1) or [0, 0]
        # The card's hold in progress, well inside it, and the flash's notice gone from over the picture:
        # the screenshot falls within the hold.
        hold_js = ('(t => t.waiting && document.getElementById("notice").hidden'
                   ' && t.waits.filter((v, i) => i %% 4 == 2 && v >= 1000).length == %d'
                   ' && performance.now() - t.waits[t.waits.length - 4] >= 150'
                   ' && t.waits[t.waits.length - 2] - (performance.now() - t.waits[t.waits.length - 4]) > 400)'
                   '(tribute.timing)' % (ordinal + 1))
        if browser.wait_for(hold_js, 60):
            shot = browser.capture(rect[0], rect[1], *page_layout.LIT)
            if not browser.evaluate(hold_js.replace('> 400', '> 0')):
                shot = None
        complaints = browser.complaints()
    finally:
        browser.close()
        server.close()
    bad = page_run.compare(shot, expected, 1) if shot else ['no screenshot within the hold']
    good = started is not None and not bad and not complaints
    print('%s the page from the archive reaches title card 3 and shows its frame: started %s, differences %s, '
          'console %s' % ('ok  ' if good else 'FAIL', started is not None, bad, complaints))
    return 0 if good else 1


if __name__ == '__main__':
    sys.exit(main())
