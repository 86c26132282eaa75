"""parts_play.py -- an export encoded in parts and joined plays in headless Chromium: a <video> element
plays it through to its end with no error, lasts what the clip lasts, and seeks into every part.
    python3 parts_play.py TRIBUTE-VIDEO WORK-DIR"""
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
import headless  # noqa: E402

PAGE = '<!doctype html><video muted preload="auto" src="/%s"></video>'
SECONDS = 6.0
PARTS = 3


class RangeServer:
    """Serves the files of routes on 127.0.0.1 with byte ranges, as a player needs to seek."""

    def __init__(self, routes):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                file = routes.get(self.path.split('?', 1)[0])
                if file is None:
                    self.send_error(404)
                    return
                with open(file, 'rb') as f:
                    body = f.read()
                wanted = re.match(r'bytes=(\d*)-(\d*)$', self.headers.get('Range', ''))
                start, end = 0, len(body) - 1
                if wanted and (wanted.group(1) or wanted.group(2)):
                    if wanted.group(1):
                        start = int(wanted.group(1))
                        end = int(wanted.group(2)) if wanted.group(2) else end
                    else:
                        start = max(0, len(body) - int(wanted.group(2)))
                    end = min(end, len(body) - 1)
                    self.send_response(206)
                    self.send_header('Content-Range', 'bytes %d-%d/%d' % (start, end, len(body)))
                else:
                    self.send_response(200)
                kind = {'.html': 'text/html; charset=utf-8', '.mp4': 'video/mp4', '.webm': 'video/webm'}
                self.send_header('Content-Type', kind.get(os.path.splitext(file)[1], 'application/octet-stream'))
                self.send_header('Accept-Ranges', 'bytes')
                self.send_header('Content-Length', str(end - start + 1))
                self.end_headers()
                try:
                    self.wfile.write(body[start:end + 1])
                except (BrokenPipeError, ConnectionResetError):
                    pass

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return 'http://127.0.0.1:%d%s' % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def main():
    if shutil.which('chromium') is None or shutil.which('ffmpeg') is None:
        print('chromium or ffmpeg not installed')
        return 77
    video, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failures = []
    for name in ('joined.mp4', 'joined.webm'):
        path = os.path.join(work, name)
        subprocess.run([video, '--scale', '1', '--clip', '10-16', '--jobs', str(PARTS), path], check=True,
                       stderr=subprocess.DEVNULL)
        with open(os.path.join(work, 'index.html'), 'w') as f:
            f.write(PAGE % name)
        server = RangeServer({'/': os.path.join(work, 'index.html'), '/' + name: path})
        browser = headless.Chromium()
        try:
            browser.navigate(server.url('/'))
            ready = browser.wait_for('(v => v && v.readyState >= 1 && v.duration)(document.querySelector("video"))', 60)
            browser.evaluate('(v => { v.playbackRate = 4; window.playing = v.play().then(() => 1, e => String(e)); })'
                             '(document.querySelector("video"))')
            ended = browser.wait_for('document.querySelector("video").ended', 60)
            state = browser.evaluate('(v => [v.duration, v.currentTime, v.error && v.error.message])'
                                     '(document.querySelector("video"))')
            # A seek into each part, the last frame's instant included: each lands and shows a frame.
            seeks = []
            for at in [0.5 + i * SECONDS / PARTS for i in range(PARTS)] + [SECONDS - 1 / 70]:
                browser.evaluate('(v => { window.seeked = false; v.onseeked = () => { window.seeked = true; };'
                                 ' v.currentTime = %r; })(document.querySelector("video"))' % at)
                landed = browser.wait_for('window.seeked && document.querySelector("video").readyState >= 2 &&'
                                          ' document.querySelector("video").currentTime', 30)
                seeks.append((at, landed))
            complaints = [c for c in browser.complaints() if 'favicon.ico' not in c]
        finally:
            browser.close()
            server.close()
        duration, current, error = state
        bad_seeks = [(at, got) for at, got in seeks if not got or abs(got - at) > 0.02]
        if not ready or not ended or error or abs(duration - SECONDS) > 0.02 or abs(current - duration) > 0.02 \
                or bad_seeks or complaints:
            failures.append('%s: metadata %r, ended %r, duration %r, at %r, error %r, seeks %r, complaints %r'
                            % (name, ready, ended, duration, current, error, bad_seeks, complaints))
        else:
            print('ok   %s: played to its end (%.3f s), %d seeks landed' % (name, duration, len(seeks)))
    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
