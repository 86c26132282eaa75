"""web_bench.py -- tribute-web's size and speed in headless Chromium: the page's files raw and gzip'ed,
the cost of one present (conversion of 480,000 indices to RGBA plus the paint) beside a plain loop,
and a whole run of the demo: each scene's length and every present's lateness against the reference
timeline, how many palette repaints came within their waits, and how busy the page's main thread was.
    python3 bench/web_bench.py BUILD_DIR [--seconds S]    (BUILD_DIR/web, BUILD_DIR/web-bench and
                                                          BUILD_DIR/tools/demo_frames_sdl)
Targets: at most 50 KB gzip'ed in all; presents within one retrace period (14.3 ms) of their time."""
import argparse
import gzip
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import headless  # noqa: E402

TICKS_PER_MS = 70.0
RETRACE_MS = 1000.0 / 70


def sizes(page_dir):
    print('%-14s %10s %10s' % ('file', 'bytes', 'gzip -9'))
    total = total_gz = 0
    for name in sorted(os.listdir(page_dir)):
        with open(os.path.join(page_dir, name), 'rb') as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total, total_gz = total + len(data), total_gz + packed
        print('%-14s %10d %10d' % (name, len(data), packed))
    print('%-14s %10d %10d   (target: at most %d gzip\'ed, %s)'
          % ('total', total, total_gz, 50 * 1024, 'met' if total_gz <= 50 * 1024 else 'MISSED'))


def present_cost(bench_dir):
    server = headless.Server(headless.folder_routes(bench_dir))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 700)
        browser.navigate(server.url('/'))
        if browser.wait_for('window.bench && bench.status !== null', 120) is None:
            print('the present benchmark did not end')
            return
        for line in browser.evaluate('bench.lines'):
            print(line)
    finally:
        browser.close()
        server.close()


def whole_run(page_dir, demo_frames, seconds):
    server = headless.Server(headless.folder_routes(page_dir))
    browser = headless.Chromium()
    try:
        browser.viewport(800, 670)
        browser.call('Performance.enable')
        browser.navigate(server.url('/'))
        started = time.monotonic()
        browser.wait_for('window.tribute && tribute.status !== null', seconds, interval=0.5)
        wall = time.monotonic() - started
        metrics = {m['name']: m['value'] for m in browser.call('Performance.getMetrics')['metrics']}
        log = browser.evaluate('(t => ({presents: t.presents, waits: t.waits, origin: t.origin, end: t.end,'
                               ' resyncs: t.resyncs}))'
                               '(tribute.timing)')
    finally:
        browser.close()
        server.close()
    presents = [(log['presents'][i], log['presents'][i + 1]) for i in range(0, len(log['presents']), 2)]
    if not presents:
        print('no present reached the canvas')
        return
    origin = log['origin']
    print('%-16s %10s %10s %8s' % ('scene', 'page s', 'reference', 'ratio'))
    starts = headless.scene_starts(demo_frames) + [('end', None)]
    for (name, first), (_, following) in zip(starts, starts[1:]):
        if first >= len(presents) or (following is not None and following >= len(presents)):
            break
        begin_t, begin_ticks = presents[first]
        if following is None:
            if log['end'] is None:
                break
            # The run ends with the end of its last wait.
            last = log['waits'][-4:]
            end_t, end_ticks = log['end'], last[1] + last[2] * TICKS_PER_MS
        else:
            end_t, end_ticks = presents[following]
        measured = (end_t - begin_t) / 1000
        wanted = (end_ticks - begin_ticks) / TICKS_PER_MS / 1000
        print('%-16s %10.3f %10.3f %8.4f' % (name, measured, wanted, measured / wanted if wanted else 0))
    lateness = [t - origin - ticks / TICKS_PER_MS for t, ticks in presents]
    late = sorted(lateness)
    within = sum(1 for v in late if v <= RETRACE_MS)
    print('presents %d: lateness median %.2f ms, 95th percentile %.2f ms, largest %.2f ms (present %d),'
          ' earliest %.2f ms; %.1f %% within one retrace period'
          % (len(late), late[len(late) // 2], late[len(late) * 95 // 100], late[-1], lateness.index(late[-1]),
             late[0], 100.0 * within / len(late)))
    # A wait's palette writes reach the canvas (its repaint) before the wait's end on the timeline, each
    # against the origin in effect when it came (each start again after a stall moves it on).
    waits = [log['waits'][i:i + 4] for i in range(0, len(log['waits']), 4)]
    resyncs = list(zip(log['resyncs'][0::2], log['resyncs'][1::2]))
    painted = [w for w in waits if w[3]]
    inside = [w for w in painted if w[0] - origin + sum(shift for at, shift in resyncs if at > w[0])
              < (w[1] + w[2] * TICKS_PER_MS) / TICKS_PER_MS]
    if painted:
        print('palette repaints within the wait they precede: %d of %d (%.1f %%)'
              % (len(inside), len(painted), 100.0 * len(inside) / len(painted)))
    if log['end'] is not None:
        print('whole run %.3f s on the page' % ((log['end'] - origin) / 1000))
    busy = metrics.get('TaskDuration', 0)
    print('page main thread busy %.2f s of %.1f s (%.1f %%), script %.2f s'
          % (busy, wall, 100 * busy / wall, metrics.get('ScriptDuration', 0)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--seconds', type=float, default=200, help='how long the whole run may last')
    args = parser.parse_args()
    sizes(os.path.join(args.build, 'web'))
    print()
    present_cost(os.path.join(args.build, 'web-bench'))
    print()
    whole_run(os.path.join(args.build, 'web'), os.path.join(args.build, 'tools', 'demo_frames_sdl'), args.seconds)


if __name__ == '__main__':
    main()
