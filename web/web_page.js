// web_page.js -- the page's side of tribute-web, run after the module's factory: starts the demo at
// once, shows what it prints under the canvas, fits the canvas to the window, and offers full screen
// and another run. Any page that loads tribute.js gets it; each element is optional.
(function () {
    'use strict';
    var script = document.currentScript;
    var wasmUrl = new URL('tribute.wasm', script ? script.src : location.href).href;
    var canvas = document.getElementById('screen');
    var stage = document.getElementById('stage');
    var message = document.getElementById('message');
    var again = document.getElementById('again');
    var full = document.getElementById('fullscreen');
    var compiled = null;

    // The run in progress: its timing log (the clock reading at tick 0, how often the pace started
    // again after the page was away, each origin with the clock reading it took effect at, every
    // present's and wait's time beside its reference tick) and,
    // once it has ended, its exit status. Tests and the benchmark read it.
    var page = window.tribute = {timing: null, status: null, runs: 0};

    function show(line) {
        if (message)
            message.textContent += line + '\n';
        else
            console.log(line);
    }

    // The largest 4:3 size that fits the stage; the pixels stay square and sharp (nearest neighbour).
    function fit() {
        if (!canvas || !stage)
            return;
        var scale = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height);
        canvas.style.width = canvas.width * scale + 'px';
        canvas.style.height = canvas.height * scale + 'px';
    }

    // The module is compiled once and instantiated afresh for every run, so that each run starts
    // from the program's initial state. A plain fetch: any server's type for .wasm will do.
    function instantiateWasm(imports, done) {
        var ready = compiled ? Promise.resolve(compiled) : fetch(wasmUrl).then(function (response) {
            if (!response.ok)
                throw new Error(response.status + ' ' + response.statusText);
            return response.arrayBuffer();
        }).then(function (bytes) {
            return WebAssembly.compile(bytes);
        }).then(function (module) {
            compiled = module;
            return module;
        });
        ready.then(function (module) {
            return WebAssembly.instantiate(module, imports);
        }).then(function (instance) {
            done(instance, compiled);
        }).catch(function (error) {
            show('tribute.wasm cannot be loaded: ' + error.message);
        });
        return {};
    }

    function run() {
        if (message) {
            message.textContent = '';
            delete message.dataset.status;
        }
        if (again)
            again.hidden = true;
        page.status = null;
        page.timing = {origin: null, restarts: 0, origins: [], presents: [], waits: [], waiting: 0, end: null};
        page.runs += 1;
        createTribute({
            canvas: canvas,
            timing: page.timing,
            print: show,
            printErr: show,
            instantiateWasm: instantiateWasm,
            onExit: function (status) {
                page.status = status;
                page.timing.end = performance.now();
                if (message)
                    message.dataset.status = String(status);
                if (again)
                    again.hidden = false;
            }
        });
    }

    if (again)
        again.addEventListener('click', run);
    if (full) {
        if (!stage || !document.fullscreenEnabled)
            full.hidden = true;
        full.addEventListener('click', function () {
            var request = document.fullscreenElement ? document.exitFullscreen() : stage.requestFullscreen();
            if (request)
                request.catch(function () {});
        });
    }
    if (stage && window.ResizeObserver)
        new ResizeObserver(fit).observe(stage);
    window.addEventListener('resize', fit);
    fit();
    run();
})();
