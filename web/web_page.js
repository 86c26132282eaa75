// web_page.js -- the page's side of tribute-web, run after the module's factory: starts the demo at
// once, frames its lit screen centred at a sharp whole scale, shows what it prints under the canvas,
// and offers pause, restart, full screen and another run, as buttons and keys. A hidden page pauses.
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
    var pauseButton = byId('pause'), restart = byId('restart'), again = byId('again');
    var full = byId('fullscreen'), leave = byId('leave'), help = byId('help');
    var compiled = null;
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
    // pixels. Tests and the benchmark read it.
    var page = window.tribute = {timing: null, status: null, runs: 0, state: 'loading', paused: null,
                                 scene: null, scale: null};
    var current = null;  // the running module's handle: {module, wake}

    function hide(element, hidden) {
        if (element)
            element.hidden = hidden;
    }

    function label(element, text) {
        if (element)
            element.textContent = text;
    }

    function setState(name) {
        page.state = name;
        document.body.dataset.state = name;
        var live = name === 'playing' || name === 'paused';
        if (pauseButton) {
            pauseButton.disabled = !live;
            pauseButton.hidden = name === 'ended' || name === 'failed';
            pauseButton.textContent = name === 'paused' ? 'Resume' : 'Pause';
            pauseButton.setAttribute('aria-pressed', String(name === 'paused'));
        }
        if (restart) {
            restart.disabled = !live;
            restart.hidden = name === 'ended' || name === 'failed';
        }
        hide(again, name !== 'ended');
        hide(full, name === 'failed' || !document.fullscreenEnabled || !stage);
        hide(help, name === 'failed');
        hide(notice, name === 'playing' || name === 'ended');
        hide(flash, name !== 'loading');
        hide(retry, true);
        if (name === 'loading')
            label(state, 'Loading tribute…');
        else if (name === 'paused')
            label(state, page.paused === 'hidden' ? 'Paused while the page was hidden' :
                  'Paused: Space or K resumes');
    }

    // A failure the reader can act on: what happened and what to do, the Retry button where trying
    // again can help, and none of the controls of a demo that is not there.
    function fail(text, retryable) {
        current = null;
        setState('failed');
        label(state, text);
        hide(retry, !retryable);
    }

    function show(line) {
        if (message)
            message.textContent += line + '\n';
        else
            console.log(line);
    }

    // The lit screen at the largest whole number of device pixels per pixel that fits the stage, sharp;
    // below one, scaled down smoothly to fit, so that letters keep their strokes. Centred on a device
    // pixel; the canvas keeps the mode's whole frame, and the frame shows its lit part. The frame keeps
    // the lit screen's own size in CSS pixels and is placed and scaled by a transform: layout rounds
    // lengths to 64ths of a CSS pixel, which a third of one (a phone's device pixel) is not, and a
    // canvas a fraction of a device pixel off its size loses a column to the rounding.
    function fit() {
        if (!canvas || !stage || !frame)
            return;
        var box = stage.getBoundingClientRect();
        var ratio = window.devicePixelRatio || 1;
        var whole = Math.floor(Math.min(box.width * ratio / litWidth, box.height * ratio / litHeight));
        var scale = whole >= 1 ? whole / ratio : Math.min(box.width / litWidth, box.height / litHeight);
        var left = Math.round((box.width - litWidth * scale) / 2 * ratio) / ratio;
        var top = Math.round((box.height - litHeight * scale) / 2 * ratio) / ratio;
        frame.className = whole >= 1 ? 'sharp' : 'smooth';
        frame.style.width = litWidth + 'px';
        frame.style.height = litHeight + 'px';
        frame.style.transform = 'translate(' + left + 'px,' + top + 'px) scale(' + scale + ')';
        canvas.style.width = canvas.width + 'px';
        canvas.style.height = canvas.height + 'px';
        page.scale = scale * ratio;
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
    }

    function resume() {
        if (page.state !== 'paused' || !current)
            return;
        var now = performance.now();
        current.module._web_resume(now);
        page.timing.pauses[page.timing.pauses.length - 2] = now;
        page.paused = null;
        setState('playing');
        current.wake();
    }

    function togglePause() {
        if (page.state === 'paused')
            resume();
        else
            pause('viewer');
    }

    function toggleFull() {
        if (!stage || !document.fullscreenEnabled || page.state === 'failed')
            return;
        var request = document.fullscreenElement ? document.exitFullscreen() : stage.requestFullscreen();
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

    function run() {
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
        setState('loading');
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
                if (document.hidden)
                    pause('hidden');
            }),
            scene: mine(function (name) {
                page.scene = name;
                if (canvas)
                    canvas.setAttribute('aria-label', 'tribute, a graphics demo: ' + (scenes[name] || name));
            }),
            onExit: mine(function (status) {
                page.status = status;
                page.timing.end = performance.now();
                if (message)
                    message.dataset.status = String(status);
                current = null;
                setState('ended');
            })
        };
        createTribute(handle.module);
    }

    function restartRun() {
        if (page.state !== 'loading' && page.state !== 'failed')
            run();
    }

    function on(element, callback) {
        if (element)
            element.addEventListener('click', callback);
    }
    on(pauseButton, togglePause);
    on(restart, restartRun);
    on(again, run);
    on(retry, run);
    on(full, toggleFull);
    on(leave, toggleFull);
    // Space on a button is that button's own press; the keys act on the page everywhere else.
    document.addEventListener('keydown', function (event) {
        if (event.ctrlKey || event.altKey || event.metaKey || event.repeat)
            return;
        // Some keydown events (a browser's autofill) carry no key at all.
        var key = event.key || '';
        key = key.length === 1 ? key.toLowerCase() : key;
        if (key === ' ' && event.target && event.target.tagName === 'BUTTON')
            return;
        if (key === ' ' || key === 'k')
            togglePause();
        else if (key === 'r')
            restartRun();
        else if (key === 'f')
            toggleFull();
        else if (key !== 'Escape' || !document.fullscreenElement)
            return;
        else
            document.exitFullscreen().catch(function () {});
        event.preventDefault();
    });
    // In full screen the stage alone is shown, with its own way out; the bar's button is out of sight.
    document.addEventListener('fullscreenchange', fit);
    document.addEventListener('visibilitychange', function () {
        if (document.hidden)
            pause('hidden');
        else if (page.paused === 'hidden')
            resume();
    });
    if (stage && window.ResizeObserver)
        new ResizeObserver(fit).observe(stage);
    window.addEventListener('resize', fit);
    fit();
    if (location.protocol === 'file:') {
        fail('Opened from the disk, this page cannot load tribute.wasm: a browser loads it only over ' +
             'HTTP. Serve this folder, for instance with\n' +
             'python3 -m http.server 8000 --bind 127.0.0.1\n' +
             'run in it, then open http://127.0.0.1:8000/', false);
        return;
    }
    run();
})();
