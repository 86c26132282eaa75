"""icons.py -- the desktop icon at each size of the hicolor theme, as a user sees it in a panel or a menu:
square, with a transparent outside the rounded square, and the picture readable down to 16 x 16 (the
flash a white cross with rays that show, white stars in the night sky, the two ridges in two distinct
blues over the lower part); and the scalable picture, drawn by Chromium at 256 x 256, the same picture
as the 256-pixel PNG.
    python3 icons.py WORK CHROMIUM|- SVG SIZE:PNG [SIZE:PNG ...]"""
import os
import shutil
import subprocess
import sys

failures = []


def check(condition, text):
    print(('ok   ' if condition else 'FAIL ') + text)
    if not condition:
        failures.append(text)


def pixels(path):
    """Width, height and the RGBA bytes of a picture, through ImageMagick."""
    size = subprocess.run(['identify', '-format', '%w %h', path], check=True, capture_output=True, text=True).stdout
    w, h = map(int, size.split())
    data = subprocess.run(['convert', path, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    return w, h, data


def at(data, w, x, y):
    i = (y * w + x) * 4
    return tuple(data[i:i + 4])


def blue_kind(p):
    """'far', 'near' or None: which ridge's blue an opaque pixel shows."""
    r, g, b, a = p
    if a < 250 or b < 100 or r > 60:
        return None
    return 'near' if g > 110 else 'far' if g > 50 else None


def main():
    work, chromium, svg = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for item in sys.argv[4:]:
        size, png = item.split(':', 1)
        size = int(size)
        w, h, data = pixels(png)
        check((w, h) == (size, size), '%d: the PNG is %d x %d' % (size, w, h))
        if (w, h) != (size, size):
            continue
        corners = [at(data, w, x, y)[3] for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1))]
        check(corners == [0, 0, 0, 0] and at(data, w, w // 2, h // 2)[3] == 255,
              '%d: transparent corners %s, an opaque middle' % (size, corners))
        # The flash: its centre white, and each of its four rays still bright two pixels out.
        cx, cy = int(172 * size / 256), int(80 * size / 256)
        centre = at(data, w, cx, cy)
        rays = [min(at(data, w, x, y)[:3]) for x, y in ((cx - 2, cy), (cx + 2, cy), (cx, cy - 2), (cx, cy + 2))]
        check(min(centre[:3]) >= 250 and min(rays) >= 180,
              '%d: the flash is a white cross (centre %s, rays two pixels out %s)' % (size, centre[:3], rays))
        # The stars: white pixels of the sky away from the flash.
        star_pixels = 0
        for y in range(int(size * 0.45)):
            for x in range(size):
                if abs(x - cx) > size * 0.2 or abs(y - cy) > size * 0.2:
                    p = at(data, w, x, y)
                    star_pixels += p[3] == 255 and min(p[:3]) >= 230
        check(star_pixels >= 4, '%d: stars in the night sky (%d white pixels away from the flash)' % (size, star_pixels))
        # The ridges: the far blue above the near one, each over a good part of the width.
        kinds = [[blue_kind(at(data, w, x, y)) for x in range(size)] for y in range(size)]
        far_rows = [y for y in range(size) if kinds[y].count('far') > size // 3]
        near_rows = [y for y in range(size) if kinds[y].count('near') > size // 2]
        check(len(far_rows) >= max(2, size // 10) and len(near_rows) >= max(2, size // 10) and
              max(far_rows) < max(near_rows) and min(far_rows) < min(near_rows),
              '%d: two ridges, the far blue above the near (rows %s and %s)' % (size, far_rows[:1] + far_rows[-1:],
                                                                               near_rows[:1] + near_rows[-1:]))
        if size == 256:
            png256 = png
    if chromium == '-':
        print('the scalable picture is not drawn: no Chromium')
    else:
        shot = os.path.join(work, 'svg.png')
        run = subprocess.run([chromium, '--headless=new', '--no-sandbox', '--disable-gpu', '--hide-scrollbars',
                              '--user-data-dir=' + os.path.join(work, 'profile'), '--window-size=256,256',
                              '--default-background-color=00000000', '--screenshot=' + shot, 'file://' + os.path.abspath(svg)],
                             capture_output=True, text=True, timeout=120)
        ok = run.returncode == 0 and os.path.isfile(shot)
        difference = 'no screenshot: ' + run.stderr[-300:] if not ok else subprocess.run(
            ['compare', '-metric', 'RMSE', shot, png256, 'null:'], capture_output=True, text=True).stderr
        # RMSE as "absolute (fraction)": the fraction of the full scale.
        fraction = float(difference.split('(')[1].split(')')[0]) if ok and '(' in difference else 1
        check(ok and fraction < 0.04, 'the SVG drawn by Chromium is the 256-pixel PNG\'s picture (RMSE %s)'
              % difference.strip())
    print('%d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
