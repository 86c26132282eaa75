// web_page.js -- the page's side of tribute-web, run after the module's factory: starts the demo at
// once (or, for a viewer who asks for reduced motion, on Play), warns of the flash over the picture for
// its first seconds, frames its lit screen centred to fill the page (or at a whole scale), shows what it
// prints under the canvas, and offers pause, restart, whole pixels, full screen and another run, as
// buttons and keys; a tap or click on the picture pauses. A hidden page pauses.
// Any page that loads tribute.js gets it; each element is optional.
(function () {
    'use strict';
    var script = document.currentScript;
    var wasmUrl = new URL('tribute.wasm', script ? script.src : location.href).href;
    function byId(id) {
        return document.getElementById(id);
    }
    var canvas = byId('screen'), stage = byId('stage'), frame = byId('frame'), message = byId('message');
    var notice = byId('notice'), state = byId('state'), flash = byId('flash'), retry = byId('retry');
    var play = byId('play'), pauseButton = byId('pause'), restart = byId('restart'), again = byId('again');
    var wholeButton = byId('whole'), full = byId('fullscreen'), leave = byId('leave'), help = byId('help');
    var said = byId('said');
    var compiled = null;
    // How long the flash's notice stays over the picture once the demo is shown, and how long the
    // controls stay in full screen after the last move of the mouse or touch while the demo plays.
    var noticeMs = 6000, controlsMs = 3000;
    var noticeUp = true, noticeGiven = false, idleTimer = null;
    var picture = null;  // where the lit screen is on the stage: left, top, width, height in CSS pixels
    var storageKey = 'tribute.wholePixels';
    // The demo's lit screen, at the top left of its 800 x 600 mode: what the page frames.
    var litWidth = 704, litHeight = 481;
    // What a reader is told the canvas shows, by the scene the demo names as it begins.
    var scenes = {
        'start-up': 'starting', 'title cards': 'three title cards', 'flight':
        'a flight over two scrolling ridges under a star field', 'approach': 'the approach of four figures',
        'flash and wipes': 'a bright flash and black wipes', 'credits': 'the credits page',
        'scroller': 'a sine-wave greetings scroller', 'picture': 'a picture revealed block by block',
        'end': 'the end'
    };

    // The run in progress: its timing log (the clock reading at tick 0, how often the pace started
    // again after a stall, each origin with the clock reading it took effect at, each start again
    // after a stall with how far it moved the origin, every present's and wait's time beside its
    // reference tick, each pause as start, end (null while it lasts) and why)
    // and, once it has ended, its exit status; the page's state (loading, playing, paused, ended or
    // failed), why it is paused (viewer or hidden), the scene now playing and the scale in device
    // pixels, and whether whole pixels were asked for. Tests and the benchmark read it.
    var page = window.tribute = {timing: null, status: null, runs: 0, state: 'loading', paused: null,
                                 scene: null, scale: null, whole: remembered()};
    var current = null;  // the running module's handle: {module, wake}

    function hide(element, hidden) {
        if (element)
            element.hidden = hidden;
    }

    function label(element, text) {
        if (element)
            element.textContent = text;
    }

    // Whether whole pixels were asked for, as this browser remembers it (a browser that keeps no
    // storage for the page forgets it).
    function remembered() {
        try {
            return window.localStorage.getItem(storageKey) === '1';
        } catch (error) {
            return false;
        }
    }

    function remember(whole) {
        try {
            window.localStorage.setItem(storageKey, whole ? '1' : '0');
        } catch (error) {
            // Kept for this visit only.
        }
    }

    // Tells a screen reader what just happened, through the live region that is in the page from the
    // start (one added with its text is not read by all).
    function say(text) {
        label(said, text);
    }

    function nameCanvas(text) {
        if (canvas)
            canvas.setAttribute('aria-label', 'tribute, a graphics demo: ' + text);
    }

    // A control that cannot act yet stays focusable (aria-disabled), so that the focus put on it
    // after a restart stays there while the demo loads.
    function usable(element, yes) {
        if (element)
            element.setAttribute('aria-disabled', String(!yes));
    }

    function setState(name) {
        page.state = name;
        document.body.dataset.state = name;
        var live = name === 'playing' || name === 'paused';
        if (pauseButton) {
            usable(pauseButton, live);
            pauseButton.hidden = name === 'ended' || name === 'failed';
            pauseButton.textContent = name === 'paused' ? 'Resume' : 'Pause';
            pauseButton.setAttribute('aria-pressed', String(name === 'paused'));
        }
        if (restart) {
            usable(restart, live);
            restart.hidden = name === 'ended' || name === 'failed';
        }
        hide(again, name !== 'ended');
        hide(play, name !== 'ready');
        hide(wholeButton, name === 'failed');
        hide(full, name === 'failed' || !document.fullscreenEnabled || !stage);
        hide(help, name === 'failed');
        // The flash's notice: while loading, before Play, and over the picture for its first seconds.
        var warned = name === 'loading' || name === 'ready' || (name === 'playing' && noticeUp);
        hide(notice, !(warned || name === 'paused' || name === 'failed'));
        hide(flash, !warned);
        hide(state, name === 'playing');
        hide(retry, true);
        placeNotice();
        if (name === 'loading')
            label(state, 'Loading tribute…');
        else if (name === 'ready')
            label(state, 'tribute is ready: it starts when you press Play.');
        else if (name === 'paused')
            label(state, page.paused === 'hidden' ? 'Paused while the page was hidden' :
                  'Paused: Space, K or a tap on the picture resumes');
        awake();
    }

    // A failure the reader can act on: what happened and what to do, the Retry button where trying
    // again can help, and none of the controls of a demo that is not there.
    function fail(text, retryable) {
        current = null;
        setState('failed');
        label(state, text);
        nameCanvas('not loaded');
        say(text);
        hide(retry, !retryable);
    }

    function show(line) {
        if (message)
            message.textContent += line + '\n';
        else
            console.log(line);
    }

    // The lit screen as large as the stage holds it, its shape kept: from one device pixel per pixel
    // up drawn sharp (each pixel of the nearest), below one scaled down smoothly, so that letters keep
    // their strokes. With whole pixels asked for, the largest whole number of device pixels per pixel
    // that fits instead, every pixel a square of the same size (smoothly below one still). Centred on a
    // device pixel; the canvas keeps the mode's whole frame, and the frame shows its lit part. The frame
    // keeps the lit screen's own size in CSS pixels and is placed and scaled by a transform: layout
    // rounds lengths to 64ths of a CSS pixel, which a third of one (a phone's device pixel) is not, and
    // a canvas a fraction of a device pixel off its size loses a column to the rounding.
    function fit() {
        if (!canvas || !stage || !frame)
            return;
        var box = stage.getBoundingClientRect();
        var ratio = window.devicePixelRatio || 1;
        var fill = Math.min(box.width * ratio / litWidth, box.height * ratio / litHeight);
        // A fill a hair from a whole number (the stage's lengths come in 64ths) is that number.
        if (Math.abs(fill - Math.round(fill)) < 1e-6)
            fill = Math.round(fill);
        var whole = Math.floor(fill);
        var scale = (page.whole && whole >= 1 ? whole : fill) / ratio;
        var left = Math.round((box.width - litWidth * scale) / 2 * ratio) / ratio;
        var top = Math.round((box.height - litHeight * scale) / 2 * ratio) / ratio;
        frame.className = whole >= 1 ? 'sharp' : 'smooth';
        frame.style.width = litWidth + 'px';
        frame.style.height = litHeight + 'px';
        frame.style.transform = 'translate(' + left + 'px,' + top + 'px) scale(' + scale + ')';
        canvas.style.width = canvas.width + 'px';
        canvas.style.height = canvas.height + 'px';
        page.scale = scale * ratio;
        picture = [left, top, litWidth * scale, litHeight * scale];
        placeNotice();
    }

    // While the demo plays the notice lies over the picture itself; otherwise over the whole stage,
    // which has room for the longer things it says then.
    function placeNotice() {
        if (!notice)
            return;
        var over = page.state === 'playing' && picture;
        ['left', 'top', 'width', 'height'].forEach(function (side, i) {
            notice.style[side] = over ? picture[i] + 'px' : '';
        });
    }

    // Stops the demo's clock (why: viewer or hidden) or starts it again; the module holds its present
    // or wait until the promise it is handed settles.
    function pause(why) {
        if (page.state !== 'playing' || !current)
            return;
        var now = performance.now();
        current.module._web_pause(now);
        current.module.resumed = new Promise(function (wake) {
            current.wake = wake;
        });
        page.paused = why;
        page.timing.pauses.push(now, null, why);
        setState('paused');
        say(why === 'hidden' ? 'Paused while the page was hidden' : 'Paused');
    }

    function resume() {
        if (page.state !== 'paused' || !current)
            return;
        var now = performance.now();
        current.module._web_resume(now);
        page.timing.pauses[page.timing.pauses.length - 2] = now;
        page.paused = null;
        setState('playing');
        say('Playing');
        current.wake();
    }

    function togglePause() {
        if (page.state === 'ready')
            start();
        else if (page.state === 'paused')
            resume();
        else
            pause('viewer');
    }

    function toggleWhole() {
        page.whole = !page.whole;
        remember(page.whole);
        showWhole();
        fit();
    }

    function showWhole() {
        if (wholeButton)
            wholeButton.setAttribute('aria-pressed', String(page.whole));
    }

    // In full screen the controls lie over the picture: shown on a move of the mouse, a touch or a
    // key, and out of the way once the demo has played on for a while after the last.
    function awake() {
        document.body.classList.remove('idle');
        clearTimeout(idleTimer);
        idleTimer = setTimeout(function () {
            if (document.fullscreenElement && page.state === 'playing')
                document.body.classList.add('idle');
        }, controlsMs);
    }

    function toggleFull() {
        if (!stage || !document.fullscreenEnabled || page.state === 'failed')
            return;
        var request = document.fullscreenElement ? document.exitFullscreen() :
            document.documentElement.requestFullscreen();
        if (request)
            request.catch(function () {});
    }

    function why(error) {
        return error && error.message ? error.message : String(error);
    }

    // The module is compiled once and instantiated afresh for every run, so that each run starts
    // from the program's initial state. A plain fetch: any server's type for .wasm will do.
    function instantiateWasm(imports, done) {
        var fetched = compiled ? Promise.resolve(compiled) : fetch(wasmUrl).catch(function (error) {
            throw {say: 'tribute.wasm cannot be loaded (' + why(error) + '): check that the server is ' +
                        'still running, then Retry.'};
        }).then(function (response) {
            if (!response.ok)
                throw {say: 'tribute.wasm cannot be loaded (' + response.status + ' ' + response.statusText +
                            '): it belongs beside index.html on the server. Copy it there, then Retry.'};
            return response.arrayBuffer();
        }).then(function (bytes) {
            return WebAssembly.compile(bytes).catch(function (error) {
                throw {say: 'tribute.wasm is damaged (' + why(error) + '): copy it again from the build, ' +
                            'then Retry.'};
            });
        }).then(function (module) {
            compiled = module;
            return module;
        });
        fetched.then(function (module) {
            return WebAssembly.instantiate(module, imports);
        }).then(function (instance) {
            done(instance, compiled);
        }).catch(function (error) {
            fail(error && error.say ? error.say : 'tribute.wasm cannot be started (' + why(error) + '). Retry.',
                 true);
        });
        return {};
    }

    // A run the viewer asked for (Play, Restart, Play again, Retry): the focus goes to Pause, so that
    // the keyboard is where the run is controlled rather than back at the page's start.
    function run(asked) {
        // A run given up on stays paused for good: it never draws nor prints again, and its channel
        // back to the browser is closed, so that nothing holds it.
        if (current) {
            current.module._web_pause(performance.now());
            current.module.resumed = new Promise(function () {});
            if (current.module.hopChannel)
                current.module.hopChannel.port1.close();
        }
        if (message) {
            message.textContent = '';
            delete message.dataset.status;
        }
        page.status = null;
        page.paused = null;
        page.scene = null;
        page.timing = {origin: null, restarts: 0, origins: [], resyncs: [], presents: [], waits: [], waiting: 0,
                       end: null, pauses: []};
        page.runs += 1;
        // The flash's notice over the picture is for the first run the page shows.
        noticeUp = !noticeGiven;
        setState('loading');
        nameCanvas('loading');
        if (asked === true && pauseButton)
            pauseButton.focus({preventScroll: true});
        var handle = current = {module: null, wake: null};
        function mine(callback) {
            return function (value) {
                if (current === handle)
                    callback(value);
            };
        }
        // The object handed to the factory is the module itself: its exports land on it.
        handle.module = {
            canvas: canvas,
            timing: page.timing,
            print: mine(show),
            printErr: mine(show),
            instantiateWasm: instantiateWasm,
            shown: mine(function () {
                setState('playing');
                noticeGiven = true;
                if (noticeUp)
                    setTimeout(mine(function () {
                        noticeUp = false;
                        if (page.state === 'playing')
                            setState('playing');
                    }), noticeMs);
                if (document.hidden)
                    pause('hidden');
            }),
            scene: mine(function (scene) {
                page.scene = scene;
                nameCanvas(scenes[scene] || scene);
            }),
            onExit: mine(function (status) {
                page.status = status;
                page.timing.end = performance.now();
                if (message)
                    message.dataset.status = String(status);
                current = null;
                setState('ended');
                if (status !== 0)
                    nameCanvas('stopped, exit status ' + status);
            })
        };
        createTribute(handle.module);
    }

    function start() {
        run(true);
    }

    function restartRun() {
        if (page.state !== 'loading' && page.state !== 'failed' && page.state !== 'ready')
            run(true);
    }

    function on(element, callback) {
        if (element)
            element.addEventListener('click', callback);
    }
    on(play, start);
    on(pauseButton, togglePause);
    on(restart, restartRun);
    on(again, start);
    on(retry, start);
    on(wholeButton, toggleWhole);
    on(full, toggleFull);
    on(leave, toggleFull);
    // A tap or click on the picture (not on a control over it) pauses and resumes.
    on(stage, function (event) {
        if (event.target && event.target.closest && event.target.closest('button'))
            return;
        if (page.state === 'playing' || page.state === 'paused')
            togglePause();
    });
    ['mousemove', 'pointerdown', 'focusin'].forEach(function (type) {
        document.addEventListener(type, awake, {passive: true});
    });
    // Space on a button is that button's own press; the keys act on the page everywhere else.
    document.addEventListener('keydown', function (event) {
        if (event.ctrlKey || event.altKey || event.metaKey || event.repeat)
            return;
        // Some keydown events (a browser's autofill) carry no key at all.
        var key = event.key || '';
        key = key.length === 1 ? key.toLowerCase() : key;
        if (key === ' ' && event.target && event.target.tagName === 'BUTTON')
            return;
        awake();
        if (key === ' ' || key === 'k')
            togglePause();
        else if (key === 'r')
            restartRun();
        else if (key === 'w')
            toggleWhole();
        else if (key === 'f')
            toggleFull();
        else if (key !== 'Escape' || !document.fullscreenElement)
            return;
        else
            document.exitFullscreen().catch(function () {});
        event.preventDefault();
    });
    // In full screen the whole page is shown, the bar over the picture's foot, with a way out at the top.
    document.addEventListener('fullscreenchange', function () {
        awake();
        fit();
    });
    document.addEventListener('visibilitychange', function () {
        if (document.hidden)
            pause('hidden');
        else if (page.paused === 'hidden')
            resume();
    });
    if (stage && window.ResizeObserver)
        new ResizeObserver(fit).observe(stage);
    window.addEventListener('resize', fit);
    showWhole();
    fit();
    if (location.protocol === 'file:') {
        fail('Opened from the disk, this page cannot load tribute.wasm: a browser loads it only over ' +
             'HTTP. Serve this folder, for instance with\n' +
             'python3 -m http.server 8000 --bind 127.0.0.1\n' +
             'run in it, then open http://127.0.0.1:8000/', false);
        return;
    }
    // A viewer who asks for less motion starts the demo, and its flash, when ready.
    if (window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches) {
        setState('ready');
        nameCanvas('ready to play');
        say('tribute is ready: it starts when you press Play.');
        return;
    }
    run();
})();
