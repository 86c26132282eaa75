"""headless.py -- what the page's tests and benchmark share: a local server for a folder, headless
Chromium driven through its DevTools protocol over a pipe (no driver, no port), headless Firefox
driven through Marionette on a port of its own choosing, PNG decoding, the demo's scene starts, and
the tests' report of their checks."""
import base64
import http.server
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

# The checks that failed so far in this test's process.
failures = []
# The exit status that tells CTest a test was skipped (SKIP_RETURN_CODE), with the reason printed.
SKIPPED = 77


def check(condition, text):
    """Reports one check, ok or FAIL, and keeps it when it failed."""
    print(('ok   ' if condition else 'FAIL ') + text)
    if not condition:
        failures.append(text)


def verdict():
    """The test's exit status: 1 when a check failed (and how many), else 0."""
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    return 0


def scene_starts(demo_frames):
    """[(scene, first present)] of the scenes that present, in order, from the memory back-end."""
    out = subprocess.run([demo_frames, '--list'], check=True, capture_output=True, text=True).stdout
    starts = []
    for line in out.splitlines():
        name, rest = line[:16].strip(), line[16:].split()
        if name != 'total':
            starts.append((name, int(rest[2])))
    # Scenes that present nothing share their first present with the next: only the last is kept.
    return [s for i, s in enumerate(starts) if i + 1 == len(starts) or starts[i + 1][1] != s[1]]


# Chromium's flags for a quiet, self-contained headless run.
CHROMIUM_FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--remote-debugging-pipe']


class Server:
    """Serves the files of routes ({url path: file}) on 127.0.0.1 at a free port; anything else is 404.
    A path in delays ({url path: seconds}) is answered that much later, as a slow network would."""

    def __init__(self, routes, delays=None):
        self.requests = []
        delays = delays or {}
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split('?', 1)[0]
                server.requests.append(path)
                time.sleep(delays.get(path, 0))
                file = routes.get(path)
                if file is None or not os.path.isfile(file):
                    self.send_error(404)
                    return
                with open(file, 'rb') as f:
                    body = f.read()
                kind = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                        '.wasm': 'application/wasm'}.get(os.path.splitext(file)[1], 'application/octet-stream')
                self.send_response(200)
                self.send_header('Content-Type', kind)
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return 'http://127.0.0.1:%d%s' % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def folder_routes(folder, prefix='/'):
    """Every file of folder under prefix, and prefix itself as its index.html."""
    routes = {prefix + name: os.path.join(folder, name) for name in os.listdir(folder)}
    routes[prefix] = os.path.join(folder, 'index.html')
    return routes


class Chromium:
    """Headless Chromium from PATH with a fresh profile (so a cold cache), one page, and its events."""

    name = 'chromium'

    def __init__(self):
        exe = shutil.which('chromium')
        if exe is None:
            raise RuntimeError('chromium is not on PATH (Debian package chromium)')
        self.profile = tempfile.mkdtemp(prefix='tribute-chromium-')
        args = [exe] + CHROMIUM_FLAGS + ['--user-data-dir=' + self.profile]
        if os.geteuid() == 0:
            args.append('--no-sandbox')
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        # The protocol's pipe is the child's descriptors 3 (commands in) and 4 (answers out).
        def child():
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(args, preexec_fn=child, pass_fds=(3, 4), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.out, self.inp = to_browser_w, from_browser_r
        self.buffer = b''
        self.last_id = 0
        self.events = []
        self.session = None
        target = self.call('Target.createTarget', {'url': 'about:blank'}, browser=True)
        self.session = self.call('Target.attachToTarget', {'targetId': target['targetId'], 'flatten': True},
                                 browser=True)['sessionId']
        for domain in ('Page', 'Runtime', 'Log', 'Network'):
            self.call(domain + '.enable')

    def _read(self, timeout):
        while b'\0' not in self.buffer:
            ready, _, _ = select.select([self.inp], [], [], timeout)
            if not ready:
                raise TimeoutError('no answer from chromium in %s s' % timeout)
            data = os.read(self.inp, 1 << 20)
            if not data:
                raise EOFError('chromium closed its pipe')
            self.buffer += data
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, browser=False, timeout=60):
        self.last_id += 1
        message = {'id': self.last_id, 'method': method, 'params': params or {}}
        if not browser:
            message['sessionId'] = self.session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        while True:
            answer = self._read(timeout)
            if answer.get('id') == self.last_id:
                if 'error' in answer:
                    raise RuntimeError('%s: %s' % (method, answer['error']))
                return answer['result']
            self.events.append(answer)

    def evaluate(self, expression, await_promise=False):
        result = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': await_promise})
        if 'exceptionDetails' in result:
            raise RuntimeError('%s: %s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

    def viewport(self, width, height, ratio=1):
        """The window's size in CSS pixels and its device pixels per CSS pixel; above 1, a phone's."""
        self.call('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': ratio > 1})

    # The narrowest page the browser gives (headless Firefox's windows are at least 500 CSS pixels wide).
    narrowest = 1

    def touch(self, enabled):
        """A touch screen as the only pointer (CSS pointer: coarse, hover: none), or none."""
        self.call('Emulation.setTouchEmulationEnabled', {'enabled': enabled, 'maxTouchPoints': 5})

    def tap(self, x, y):
        """A finger's tap at (x, y) in CSS pixels."""
        self.call('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
        self.call('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    # The keys the page's tests press: DOM key, code, Windows key code, text.
    KEYS = {'Space': (' ', 'Space', 32, ' '), 'K': ('k', 'KeyK', 75, 'k'), 'R': ('r', 'KeyR', 82, 'r'),
            'F': ('f', 'KeyF', 70, 'f'), 'W': ('w', 'KeyW', 87, 'w'), 'Escape': ('Escape', 'Escape', 27, ''), 'Tab': ('Tab', 'Tab', 9, ''),
            'Enter': ('Enter', 'Enter', 13, '\r')}

    def press(self, name):
        """Presses and releases a key as a user does: the page gets keydown, keypress and keyup, with the
        user activation a key gives (which full screen asks for)."""
        key, code, vk, text = self.KEYS[name]
        down = {'type': 'keyDown' if text else 'rawKeyDown', 'key': key, 'code': code,
                'windowsVirtualKeyCode': vk, 'nativeVirtualKeyCode': vk}
        if text:
            down['text'] = text
        self.call('Input.dispatchKeyEvent', down)
        self.call('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code, 'windowsVirtualKeyCode': vk,
                                             'nativeVirtualKeyCode': vk})

    def hide(self):
        """Hides the page as a tab sent to the background: headless Chromium has no other tab to show, but a
        page frozen and made active again comes back hidden (document.visibilityState "hidden", with a
        visibilitychange event before the freeze), its timers throttled."""
        self.call('Page.setWebLifecycleState', {'state': 'frozen'})
        time.sleep(0.5)
        self.call('Page.setWebLifecycleState', {'state': 'active'})

    def show(self):
        """Brings the hidden page back into view; the page learns it a moment later."""
        self.call('Emulation.setFocusEmulationEnabled', {'enabled': True})
        target = [t for t in self.call('Target.getTargets', browser=True)['targetInfos'] if t['type'] == 'page']
        self.call('Target.activateTarget', {'targetId': target[0]['targetId']}, browser=True)

    def navigate(self, url):
        self.call('Page.navigate', {'url': url})

    def wait_for(self, expression, timeout, interval=0.05):
        """Polls expression until it is truthy; returns its value, or None after timeout seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(interval)
        return None

    def painted(self):
        """Returns once the page has gone through two animation frames: whatever its layout and scripts
        changed before the call (a resize and the page's answer to it) is then on the screen."""
        self.evaluate('new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(1))))',
                      await_promise=True)

    def capture(self, x, y, width, height):
        """The page's pixels in the rectangle (CSS pixels at scale 1) as a PNG file's bytes, as soon as the
        browser has them: decoding them here takes long enough for the page to have moved on."""
        shot = self.call('Page.captureScreenshot', {
            'format': 'png', 'clip': {'x': x, 'y': y, 'width': width, 'height': height, 'scale': 1}})
        return base64.b64decode(shot['data'])

    def window_shot(self):
        """The whole window in device pixels as a PNG file's bytes."""
        return base64.b64decode(self.call('Page.captureScreenshot', {'format': 'png'})['data'])

    def screenshot(self, x, y, width, height):
        """The page's pixels in the rectangle (CSS pixels at scale 1) as (width, height, RGB bytes)."""
        return png_decode(self.capture(x, y, width, height))

    def complaints(self):
        """Every console error or warning, uncaught exception and failed load the page reported."""
        found = []
        for e in self.events:
            method, params = e.get('method'), e.get('params', {})
            if method == 'Runtime.consoleAPICalled' and params.get('type') in ('error', 'warning', 'assert'):
                found.append('console.%s: %s' % (params['type'],
                             ' '.join(str(a.get('value', a.get('description'))) for a in params.get('args', []))))
            elif method == 'Runtime.exceptionThrown':
                found.append('exception: %s' % params['exceptionDetails'].get('exception', {}).get(
                    'description', params['exceptionDetails'].get('text')))
            elif method == 'Log.entryAdded' and params['entry'].get('level') in ('error', 'warning'):
                found.append('log %s: %s %s' % (params['entry']['level'], params['entry'].get('text'),
                                                params['entry'].get('url', '')))
            elif method == 'Network.loadingFailed':
                found.append('load failed: %s' % params.get('errorText'))
        return found

    def requested_urls(self):
        return [e['params']['request']['url'] for e in self.events if e.get('method') == 'Network.requestWillBeSent']

    def close(self):
        try:
            self.call('Browser.close', browser=True, timeout=10)
        except (RuntimeError, TimeoutError, EOFError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)
        shutil.rmtree(self.profile, ignore_errors=True)



class Crop:
    """A rectangle (device pixels) of a PNG file's bytes, cut out when it is decoded: decoding takes long
    enough for the page to have moved on, so it waits until the run is over."""

    def __init__(self, png, x, y, width, height):
        self.png, self.rect = png, (x, y, width, height)

    def decode(self):
        w, _, pixels = png_decode(self.png)
        x, y, width, height = self.rect
        return width, height, b''.join(pixels[((y + r) * w + x) * 3:((y + r) * w + x + width) * 3]
                                       for r in range(height))


def decoded(shot):
    """A shot as (width, height, RGB bytes), whether a PNG file's bytes, a Crop or already decoded."""
    if isinstance(shot, bytes):
        return png_decode(shot)
    if isinstance(shot, Crop):
        return shot.decode()
    return shot


def firefox_path():
    """Debian's Firefox ESR (package firefox-esr), or None where it is not installed."""
    return shutil.which('firefox-esr') or shutil.which('firefox')


# A quiet, self-contained profile: Marionette on a port of its own choosing (written to the profile's
# MarionetteActivePort), no first-run pages, updates or reports, and the page's console on standard output.
FIREFOX_PREFS = {
    'marionette.port': 0, 'browser.shell.checkDefaultBrowser': False, 'browser.startup.page': 0,
    'browser.startup.homepage_override.mstone': 'ignore', 'startup.homepage_welcome_url': '',
    'datareporting.policy.dataSubmissionEnabled': False, 'toolkit.telemetry.reportingpolicy.firstRun': False,
    'app.update.disabledForTesting': True, 'browser.aboutwelcome.enabled': False,
    'extensions.update.enabled': False, 'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False, 'browser.safebrowsing.update.enabled': False,
    'messaging-system.rsexperimentloader.enabled': False, 'app.normandy.enabled': False,
    'devtools.console.stdout.content': True, 'full-screen-api.allow-trusted-requests-only': False,
    'full-screen-api.transition-duration.enter': '0 0', 'full-screen-api.transition-duration.leave': '0 0',
}


class Firefox:
    """Headless Firefox with a fresh profile, one page, driven through Marionette (its own protocol of
    WebDriver's commands over a local socket), with the methods of Chromium that the page's tests use."""

    name = 'firefox'
    narrowest = 500
    # The keys the page's tests press, as WebDriver names them.
    KEYS = {'Space': ' ', 'K': 'k', 'R': 'r', 'F': 'f', 'W': 'w', 'Escape': '\ue00c', 'Tab': '\ue004',
            'Enter': '\ue007'}

    def __init__(self):
        exe = firefox_path()
        if exe is None:
            raise RuntimeError('firefox-esr is not on PATH (Debian package firefox-esr)')
        self.profile = tempfile.mkdtemp(prefix='tribute-firefox-')
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for key, value in FIREFOX_PREFS.items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(key), json.dumps(value)))
        self.log = open(os.path.join(self.profile, 'console.txt'), 'w+')
        env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE='1', MOZ_HEADLESS='1')
        self.proc = subprocess.Popen([exe, '--headless', '--marionette', '--remote-allow-system-access', '--no-remote',
                                      '--profile', self.profile,
                                      'about:blank'], stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, env=env)
        self.sock = None
        self.buffer = b''
        self.last_id = 0
        self.ratio = 1
        port_file = os.path.join(self.profile, 'MarionetteActivePort')
        end = time.monotonic() + 60
        while time.monotonic() < end and self.proc.poll() is None:
            try:
                with open(port_file) as f:
                    port = int(f.read().strip())
                self.sock = socket.create_connection(('127.0.0.1', port), timeout=10)
                break
            except (OSError, ValueError):
                time.sleep(0.1)
        if self.sock is None:
            self.close()
            raise RuntimeError('firefox did not offer Marionette within 60 s')
        self._read(60)   # the greeting
        self.call('WebDriver:NewSession', {'capabilities': {'alwaysMatch': {'pageLoadStrategy': 'none'}}})

    def _read(self, timeout):
        self.sock.settimeout(timeout)
        while True:
            head, colon, rest = self.buffer.partition(b':')
            if colon and len(rest) >= int(head):
                length = int(head)
                self.buffer = rest[length:]
                return json.loads(rest[:length])
            data = self.sock.recv(1 << 20)
            if not data:
                raise EOFError('firefox closed its Marionette socket')
            self.buffer += data

    def call(self, command, params=None, timeout=60):
        self.last_id += 1
        body = json.dumps([0, self.last_id, command, params or {}]).encode()
        self.sock.sendall(str(len(body)).encode() + b':' + body)
        while True:
            kind, msg_id, error, result = self._read(timeout)
            if kind == 1 and msg_id == self.last_id:
                if error:
                    raise RuntimeError('%s: %s' % (command, error))
                return result

    def evaluate(self, expression, await_promise=False):
        """The expression's value in the page; a promise is awaited, as WebDriver does."""
        return self.call('WebDriver:ExecuteScript', {'script': 'return (%s);' % expression, 'args': []})['value']

    def chrome(self, script):
        """Runs script in the browser's own context (its preferences, its windows)."""
        self.call('Marionette:SetContext', {'value': 'chrome'})
        try:
            return self.call('WebDriver:ExecuteScript', {'script': script, 'args': []})['value']
        finally:
            self.call('Marionette:SetContext', {'value': 'content'})

    def viewport(self, width, height, ratio=1):
        """The page's size in CSS pixels and its device pixels per CSS pixel (a preference of the browser)."""
        if ratio != self.ratio:
            self.chrome('Services.prefs.setCharPref("layout.css.devPixelsPerPx", "%s"); return 1;' % ratio)
            self.ratio = ratio
        # The window's outer size is set; what the page gets is the inner size, less any frame.
        for _ in range(3):
            rect = self.call('WebDriver:GetWindowRect')
            inner = self.evaluate('[innerWidth, innerHeight]')
            extra = [rect['width'] - inner[0], rect['height'] - inner[1]]
            if inner == [width, height]:
                return
            self.call('WebDriver:SetWindowRect', {'width': width + extra[0], 'height': height + extra[1]})
            time.sleep(0.1)

    def touch(self, enabled):
        """A touch screen as the only pointer (CSS pointer: coarse, hover: none), or the machine's own."""
        if enabled:
            self.chrome('for (const p of ["ui.primaryPointerCapabilities", "ui.allPointerCapabilities"])'
                        ' Services.prefs.setIntPref(p, 1); return 1;')
        else:
            self.chrome('for (const p of ["ui.primaryPointerCapabilities", "ui.allPointerCapabilities"])'
                        ' Services.prefs.clearUserPref(p); return 1;')

    def press(self, name):
        key = self.KEYS[name]
        self.call('WebDriver:PerformActions', {'actions': [{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': key}, {'type': 'keyUp', 'value': key}]}]})

    def navigate(self, url):
        self.call('WebDriver:Navigate', {'url': url})

    wait_for = Chromium.wait_for

    def painted(self):
        self.evaluate('new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(1))))')

    def window_shot(self):
        """The page's viewport in device pixels as a PNG file's bytes."""
        return base64.b64decode(self.call('WebDriver:TakeScreenshot', {'full': False, 'hash': False})['value'])

    def capture(self, x, y, width, height):
        """The page's pixels in the rectangle (CSS pixels, at one device pixel per CSS pixel), cut out later."""
        return Crop(self.window_shot(), x, y, width, height)

    def screenshot(self, x, y, width, height):
        return self.capture(x, y, width, height).decode()

    def complaints(self):
        """Every console error or warning and uncaught exception of the page, as the browser printed them."""
        self.log.flush()
        self.log.seek(0)
        # The page's own messages come quoted; the browser's own parts name themselves (RSLoader: ...).
        found = [line.strip() for line in self.log
                 if line.startswith(('console.error: "', 'console.warn: "'))
                 or (line.startswith('JavaScript error:') and 'http://127.0.0.1' in line)]
        self.log.seek(0, os.SEEK_END)
        return found

    def requested_urls(self):
        return self.evaluate('[performance.getEntriesByType("navigation")[0].name].concat('
                             'performance.getEntriesByType("resource").map(e => e.name))')

    def close(self):
        if self.sock is not None:
            try:
                self.call('Marionette:Quit', {'flags': ['eForceQuit']}, timeout=10)
            except (RuntimeError, OSError, EOFError, ValueError):
                pass
            self.sock.close()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def browser(name):
    """A fresh headless browser by name: chromium or firefox."""
    return Firefox() if name == 'firefox' else Chromium()


def png_decode(data):
    """An 8-bit RGB or RGBA, non-interlaced PNG as (width, height, RGB bytes)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, width = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError('PNG of depth %d, colour type %d, interlace %d' % (depth, colour, interlace))
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
    raw = zlib.decompress(b''.join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if channels == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
        pixels = bytes(rgb)
    return width, height, pixels
