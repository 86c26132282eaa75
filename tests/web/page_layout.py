"""page_layout.py -- the page's framing at the window sizes people have, for the page's tests: the lit
704 x 481 screen as large as the stage holds it, its shape kept (sharp from one device pixel per pixel up,
smooth below), or with whole pixels asked for at the largest whole number of device pixels per pixel that
fits; centred within a device pixel; nothing cut off; the bar's text and controls in view, the key help
only where there is no touch screen alone, and buttons a finger can hit where there is. Each size is shot
to a PNG file, in both modes, for a person to look at."""
import os

import headless

LIT = (704, 481)
# Window sizes in CSS pixels with their device pixels per CSS pixel and whether a touch screen is the
# only pointer: a maximised window on a 1080p desktop, a laptop, a small window, a phone in portrait and
# a 1440p desktop at twice the pixels.
SIZES = [(1920, 969, 1, False), (1366, 768, 1, False), (800, 600, 1, False), (390, 844, 3, True),
         (2560, 1440, 2, False)]
# A finger's least target, in CSS pixels.
TOUCH_TARGET = 44

# What the page lays out, in CSS pixels: the stage, the frame, the canvas, every element of the bar
# shown (by its id), how the canvas is scaled, and whether the document scrolls.
MEASURE_JS = '''(() => {
    const box = e => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };
    const shown = e => e.getClientRects().length > 0;
    const bar = {};
    for (const e of document.querySelectorAll('#bar > *, #controls > *, #notice > *'))
        if (e.id && shown(e)) bar[e.id] = box(e);
    return {inner: [innerWidth, innerHeight], ratio: devicePixelRatio, scale: tribute.scale, whole: tribute.whole,
            stage: box(document.getElementById('stage')), frame: box(document.getElementById('frame')),
            canvas: box(document.getElementById('screen')), bar: bar,
            rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
            scrolls: [document.documentElement.scrollWidth > innerWidth,
                      document.documentElement.scrollHeight > innerHeight]};
})()'''


# Whether the page has fitted the frame to the stage as it is now: the frame's size is the scale's and it
# is centred (the page answers a change of size a moment later; until then the frame may have the right
# size at the old place).
FITTED_JS = ('(f => (s => Math.abs(f.width * devicePixelRatio - 704 * tribute.scale) < 0.1'
             ' && Math.abs(f.x + f.width / 2 - s.x - s.width / 2) <= 1 && Math.abs(f.y + f.height / 2 - s.y - s.height / 2) <= 1)'
             '(document.getElementById("stage").getBoundingClientRect()))(document.getElementById("frame").getBoundingClientRect())')


def faults(m):
    """What is wrong with the layout m (MEASURE_JS's answer), as sentences; none when it is right."""
    found = []
    ratio = m['ratio']
    sx, sy, sw, sh = m['stage']
    fx, fy, fw, fh = m['frame']
    device = fw * ratio / LIT[0]
    fits = min(sw * ratio / LIT[0], sh * ratio / LIT[1])
    if fits >= 1:
        if not m['whole']:
            if abs(device - fits) > 1e-3:
                found.append('scale %.4f device pixels, not the %.4f that fills the stage' % (device, fits))
        elif abs(device - round(device)) > 1e-3 or round(device) != int(fits + 1e-9):
            found.append('scale %.4f device pixels, not the largest whole number that fits (%d)' % (device, int(fits)))
        if m['rendering'] != 'pixelated':
            found.append('a whole scale drawn %s, not sharp' % m['rendering'])
        # Exactly on a device pixel: a phone's third of a CSS pixel too, which layout (in 64ths of a CSS
        # pixel) cannot place, and a canvas set off by that fraction loses a column.
        for v, what in ((fx, 'left'), (fy, 'top')):
            if abs(v * ratio - round(v * ratio)) > 1e-3:
                found.append('the frame\'s %s edge at %.3f device pixels, between two' % (what, v * ratio))
    else:
        if abs(device - fits) > 1e-3:
            found.append('scale %.4f below one, not the fitting %.4f' % (device, fits))
        if m['rendering'] == 'pixelated':
            found.append('scaled below one without smoothing')
    if abs(fh * ratio - LIT[1] * device) > 1e-2:
        found.append('frame %.2f x %.2f, not the lit screen\'s shape' % (fw, fh))
    cx, cy = (fx + fw / 2 - sx - sw / 2) * ratio, (fy + fh / 2 - sy - sh / 2) * ratio
    if abs(cx) > 1 or abs(cy) > 1:
        found.append('the lit screen %.2f, %.2f device pixels off the stage\'s centre' % (cx, cy))
    cxs, cys, cws, chs = m['canvas']
    if abs(cxs - fx) > 1e-3 or abs(cys - fy) > 1e-3 or abs(cws - 800 * fw / LIT[0]) > 1e-2:
        found.append('canvas at %s, not the whole frame from the lit screen\'s corner %s' % (m['canvas'], m['frame']))
    if m['scale'] is None or abs(m['scale'] - device) > 1e-3:
        found.append('the page reports scale %s for %.4f' % (m['scale'], device))
    width, height = m['inner']
    if fx < sx - 1e-3 or fy < sy - 1e-3 or fx + fw > sx + sw + 1e-3 or fy + fh > sy + sh + 1e-3:
        found.append('the lit screen %s is cut off by the stage %s' % (m['frame'], m['stage']))
    for name, (x, y, w, h) in m['bar'].items():
        if x < -1e-3 or y < -1e-3 or x + w > width + 1e-3 or y + h > height + 1e-3:
            found.append('%s at %s is not wholly in the %d x %d window' % (name, [x, y, w, h], width, height))
    if any(m['scrolls']):
        found.append('the page scrolls (across, down): %s' % m['scrolls'])
    return found


def touch_faults(m, touch):
    """What is wrong with the bar for the pointer: the key help only where a touch screen is not the
    only pointer, and every button shown at least a finger's height where it is."""
    found = []
    if touch and 'help' in m['bar']:
        found.append('the key help is shown on a touch screen')
    if touch:
        small = {name: round(box[3], 1) for name, box in m['bar'].items()
                 if name in BUTTONS and box[3] < TOUCH_TARGET - 1e-3}
        if small:
            found.append('buttons less than %d CSS pixels tall on a touch screen: %s' % (TOUCH_TARGET, small))
    return found


BUTTONS = ('play', 'retry', 'pause', 'restart', 'again', 'whole', 'fullscreen')


def set_whole(browser, whole):
    """Asks the page for whole pixels or not, by its button, unless it is so already."""
    browser.evaluate('tribute.whole === %s || document.getElementById("whole").click()' % str(whole).lower())


def check_sizes(browser, check, work, tag, must_show):
    """Sets each window size, checks the layout there in both modes (filling the stage and whole pixels)
    and shoots it to WORK/TAG-WxH-MODE.png; must_show are ids that must be shown (and so wholly in view;
    the key help only where a touch screen is not the only pointer). Sizes narrower than the browser's
    windows go are left out, and said so. Leaves the window at 800 x 600, filling."""
    for width, height, ratio, touch in SIZES:
        if width < browser.narrowest:
            print('skip %s at %d x %d: %s windows are at least %d CSS pixels wide'
                  % (tag, width, height, browser.name, browser.narrowest))
            continue
        if touch:
            browser.touch(True)
        browser.viewport(width, height, ratio)
        for whole in (False, True):
            set_whole(browser, whole)
            expected = ('innerWidth === %d && innerHeight === %d && devicePixelRatio === %d && tribute.whole === %s'
                        % (width, height, ratio, str(whole).lower()))
            fitted = browser.wait_for(expected + ' && ' + FITTED_JS, 30)
            browser.painted()
            m = browser.evaluate(MEASURE_JS)
            mode = 'whole' if whole else 'fill'
            with open(os.path.join(work, '%s-%dx%d-%s.png' % (tag, width, height, mode)), 'wb') as f:
                f.write(browser.window_shot())
            shown = [name for name in must_show if not (touch and name == 'help')]
            bad = (faults(m) + touch_faults(m, touch) + ['%s is not shown' % name for name in shown
                                                         if name not in m['bar']])
            check(fitted and not bad, '%s at %d x %d (ratio %d%s), %s: lit screen at %.4g device pixels per pixel, '
                  'frame %s%s' % (tag, width, height, ratio, ', touch' if touch else '', mode,
                                  m['frame'][2] * ratio / LIT[0], [round(v, 2) for v in m['frame']],
                                  ': %s' % bad if bad else ''))
        if touch:
            browser.touch(False)
    set_whole(browser, False)
    browser.viewport(800, 600)
