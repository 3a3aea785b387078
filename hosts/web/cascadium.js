// SPDX-License-Identifier: MIT
// The page: the picture drawn from the worker's screen and palette, the keys, the exit screen,
// and window.cascadium for tests and for anything else that wants to look at a run:
//
//   cascadium.ready        settles when a run given by clock=, frames= (and keys=) has stopped,
//                          or at the first frame drawn of a live run; rejects with the one line
//                          that says why a run cannot start
//   cascadium.screen(), palette(), buffer(), particles(), text()
//                          the capture tool's dumps of the frame last drawn, as Uint8Arrays
//                          (text() only once Esc has ended the run, null before)
//   cascadium.stats()      {frames, fps, particles, overlay, smooth} of that frame: frames run,
//                          the overlay's frames per second, particles processed, and whether
//                          the overlay and the smooth deposit are on
//   cascadium.picture()    where the picture stands on the canvas, in the canvas's pixels:
//                          {x, y, width, height}, in the shape aspect= and integer= ask for
//   cascadium.restart(p)   a new run with the address parameters p (the current ones if none),
//                          in a new worker; gives the new run's ready
//   cascadium.replay()     the replay of the run so far (as the window's --record writes one),
//                          a promise of its bytes as a Uint8Array; the Save replay button
//                          downloads the same
//   cascadium.play(bytes, name)
//                          plays a replay file (a Uint8Array, and its name for messages) at its
//                          recorded pace (or the address's fps), checked against it frame by
//                          frame as cascadium-capture --replay checks it; gives the run's ready,
//                          which settles when the replay has run to its end and rejects with
//                          the line that says where it diverged. Play replay and a file dropped
//                          on the picture do the same
//   cascadium.onframe, cascadium.onstop   functions called with each frame drawn and with the
//                          run's last one, for controls that follow the run
'use strict';

(() => {
  // The module is fetched and compiled here, while the worker's scripts load, and every worker
  // of the page's runs is handed the same compiled module.
  const compiled = WebAssembly.compileStreaming(fetch('cascadium-core.wasm'))
      .catch(() => fetch('cascadium-core.wasm').then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.compile(bytes)));

  const kWidth = 320;
  const kHeight = 200;
  const kParameters = ['edition', 'clock', 'frames', 'keys', 'fps', 'pace', 'aspect', 'integer'];
  const kPaces = ['refresh', 'unthrottled'];
  const kAspects = ['4:3', '1:1'];
  // The editions' names, the palette's levels and the text colours are the programs' own,
  // written out when the site is built (cascadium-tables.js).
  const kEditions = cascadiumTables.editions;
  const kTextColours = cascadiumTables.textColours;

  const stage = document.getElementById('stage');
  const view = document.getElementById('picture');
  const exit = document.getElementById('exit');
  const exitText = document.getElementById('exit-text');
  const message = document.getElementById('message');
  const touchKeys = document.getElementById('touch-keys');
  const chooser = document.getElementById('edition');
  const unthrottled = document.getElementById('unthrottled');
  const aspectChooser = document.getElementById('aspect');
  const wholeScale = document.getElementById('integer');
  for (const edition of kEditions) chooser.add(new Option(edition, edition));

  // The address's parameters. A '+' stands for itself, as in the capture tool's key scripts,
  // rather than for a blank as in a form's fields.
  function readParameters(search) {
    const parameters = {};
    for (const item of search.replace(/^\?/, '').split('&')) {
      if (item === '') continue;
      const at = item.indexOf('=');
      const decode = (text) => {
        try {
          return decodeURIComponent(text);
        } catch {
          return text;
        }
      };
      const name = decode(at < 0 ? item : item.slice(0, at));
      parameters[name] = at < 0 ? '' : decode(item.slice(at + 1));
    }
    return parameters;
  }

  // A value as the address shows it: '+', ':' and ',' as they are, as a key script has them.
  function addressText(value) {
    return encodeURIComponent(value).replace(/%(2B|3A|2C)/g, decodeURIComponent);
  }

  function unknownParameter(parameters) {
    return Object.keys(parameters).find((name) => !kParameters.includes(name));
  }

  // --- the picture -----------------------------------------------------------------------

  const screenCanvas = document.createElement('canvas');
  screenCanvas.width = kWidth;
  screenCanvas.height = kHeight;
  const screenContext = screenCanvas.getContext('2d');
  const screenImage = screenContext.createImageData(kWidth, kHeight);
  const screenWords = new Uint32Array(screenImage.data.buffer);
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d');
  const viewContext = view.getContext('2d', {alpha: false});
  let drawn = false;

  // The largest 4:3 rectangle centred in the view: the real display's shape, whose 200 rows
  // fill the height that 240 square pixels would.
  function fitDisplayShape(width, height) {
    let w;
    let h;
    if (width * 3 >= height * 4) {
      h = height;
      w = Math.floor((height * 8 + 3) / 6);
    } else {
      w = width;
      h = Math.floor((width * 6 + 4) / 8);
    }
    return {x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h};
  }

  // The picture's place as the address asks: the display's 4:3 shape or square pixels (8:5),
  // as large as the view holds or at the largest whole multiple of 320 x 240 (320 x 200) that
  // fits, centred.
  function fitPicture(width, height) {
    const square = parameters.aspect === '1:1';
    const unitHeight = square ? kHeight : kWidth * 3 / 4;
    const times = Math.min(Math.floor(width / kWidth), Math.floor(height / unitHeight));
    let w;
    let h;
    if (parameters.integer !== undefined && times >= 1) {
      w = kWidth * times;
      h = unitHeight * times;
    } else if (!square) {
      return fitDisplayShape(width, height);
    } else if (width * kHeight >= height * kWidth) {
      h = height;
      w = Math.floor((height * 16 + 5) / 10);
    } else {
      w = width;
      h = Math.floor((width * 10 + 8) / 16);
    }
    return {x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h};
  }

  function picture() {
    return fitPicture(view.width, view.height);
  }

  // Each 6-bit component shown at the level the window and the capture tool's pictures show it.
  function paletteWords(palette) {
    const levels = cascadiumTables.levels;
    const bytes = new Uint8Array(256 * 4);
    for (let i = 0; i < 256; ++i) {
      for (let c = 0; c < 3; ++c) bytes[i * 4 + c] = levels[palette[i * 3 + c] & 63];
      bytes[i * 4 + 3] = 255;
    }
    return new Uint32Array(bytes.buffer);  // in the byte order the image's words have
  }

  function paint(screen, palette) {
    const words = paletteWords(palette);
    for (let i = 0; i < screen.length; ++i) screenWords[i] = words[screen[i]];
    screenContext.putImageData(screenImage, 0, 0);
    drawn = true;
    compose();
  }

  // Sharp pixels in the 4:3 shape: the screen enlarged by whole numbers with no blending, then
  // smoothed once down to the picture's size, which blends only where two pixels meet.
  function compose() {
    viewContext.fillStyle = '#000';
    viewContext.fillRect(0, 0, view.width, view.height);
    if (!drawn) return;
    const place = picture();
    if (place.width <= 0 || place.height <= 0) return;
    const columns = Math.max(1, Math.ceil(place.width / kWidth));
    const rows = Math.max(1, Math.ceil(place.height / kHeight));
    if (sharp.width !== kWidth * columns || sharp.height !== kHeight * rows) {
      sharp.width = kWidth * columns;
      sharp.height = kHeight * rows;
    }
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(screenCanvas, 0, 0, sharp.width, sharp.height);
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = 'low';
    viewContext.drawImage(sharp, place.x, place.y, place.width, place.height);
  }

  // The view's pixels are the device's, so the picture stays sharp on any display.
  function fitView() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(stage.clientWidth * ratio);
    const height = Math.round(stage.clientHeight * ratio);
    if (view.width !== width || view.height !== height) {
      view.width = width;
      view.height = height;
      compose();
    }
    fitExitText();
  }

  // --- the exit screen -------------------------------------------------------------------

  // The 80 x 25 cells as text that can be selected and copied, each run of one attribute a
  // span in its colours. Blanks on black at a row's end are left out, so a copied line ends
  // where its text does; the title bar keeps its 80 columns of blue.
  function showExitScreen(text) {
    exitText.textContent = '';
    for (let row = 0; row < 25; ++row) {
      const cells = text.subarray(row * 160, row * 160 + 160);
      let length = 80;
      while (length > 0 && (cells[(length - 1) * 2] === 32 || cells[(length - 1) * 2] === 0) &&
             (cells[(length - 1) * 2 + 1] & 0x70) === 0) {
        --length;
      }
      let column = 0;
      while (column < length) {
        const attribute = cells[column * 2 + 1];
        let characters = '';
        while (column < length && cells[column * 2 + 1] === attribute) {
          const code = cells[column * 2];
          const printable = code >= 32 && code <= 126;
          characters += code === 0 ? ' ' : printable ? String.fromCharCode(code) : '?';
          ++column;
        }
        const span = document.createElement('span');
        span.style.color = kTextColours[attribute & 0x0f];
        span.style.backgroundColor = kTextColours[(attribute >> 4) & 0x07];
        span.textContent = characters;
        exitText.append(span);
      }
      exitText.append(row < 24 ? '\n' : '');
    }
    view.hidden = true;
    exit.hidden = false;
    fitExitText();
    document.getElementById('restart').focus();
  }

  // The largest whole-pixel font for which the 80 x 25 cells fit the stage.
  function fitExitText() {
    if (exit.hidden) return;
    exitText.style.fontSize = '100px';
    const cellWidth = exitText.offsetWidth / 80;
    const cellHeight = exitText.offsetHeight / 25;
    const restartHeight = document.getElementById('restart').offsetHeight + 16;
    const size = Math.floor(100 * Math.min(stage.clientWidth * 0.96 / 80 / cellWidth,
                                           (stage.clientHeight - restartHeight) * 0.96 / 25 /
                                               cellHeight));
    exitText.style.fontSize = Math.max(size, 4) + 'px';
  }

  // --- the run ---------------------------------------------------------------------------

  let worker = null;
  let parameters = {};
  let latest = null;  // the dumps and stats of the frame last drawn
  let running = false;
  let frameAsked = false;
  let settle = null;
  let playing = null;  // the replay file being played: {file, name}, file a Blob; or null
  const replayAsked = [];  // the answers awaited to cascadium.replay(), oldest first

  const api = {
    ready: null,
    screen: () => (latest ? latest.dumps.screen : null),
    palette: () => (latest ? latest.dumps.palette : null),
    buffer: () => (latest ? latest.dumps.buffer : null),
    particles: () => (latest ? latest.dumps.particles : null),
    text: () => (latest && latest.dumps.text ? latest.dumps.text : null),
    stats: () => (latest ? {...latest.stats} :
                           {frames: 0, fps: 0, particles: 0, overlay: false, smooth: false}),
    picture,
    restart: (next) => start(next ?? parameters),
    replay: () => askForReplay(),
    play: (bytes, name = 'replay') => start(parameters, {file: new Blob([bytes]), name}),
    timing: {firstFrame: null},
    onframe: null,
    onstop: null,
  };
  window.cascadium = api;

  function fail(line) {
    message.textContent = 'cascadium: ' + line;
    message.hidden = false;
    running = false;
    settle.reject(new Error(line));
  }

  function show(data) {
    const dumps = {};
    for (const [name, bytes] of Object.entries(data.dumps)) dumps[name] = new Uint8Array(bytes);
    latest = {dumps, stats: data.stats};
    paint(dumps.screen, dumps.palette);
    if (api.timing.firstFrame === null) api.timing.firstFrame = performance.now();
  }

  function receive(event) {
    const data = event.data;
    if (data.type === 'frame') {
      frameAsked = false;
      show(data);
      if (api.onframe) api.onframe(api.stats());
      if (!isScripted()) settle.resolve(api.stats());
    } else if (data.type === 'stopped') {
      running = false;
      show(data);
      if (data.diverged !== null) {
        fail(data.diverged);
        return;
      }
      if (data.escaped) showExitScreen(latest.dumps.text);
      if (api.onstop) api.onstop(api.stats());
      settle.resolve(api.stats());
    } else if (data.type === 'replay') {
      const asked = replayAsked.shift();
      if (data.bytes === null) {
        asked.reject(new Error(data.message));
      } else {
        asked.resolve(new Uint8Array(data.bytes));
      }
    } else if (data.type === 'error') {
      fail(data.message);
    }
  }

  // A live run that neither fps= nor pace=unthrottled paces: one frame per display refresh.
  function atRefresh() {
    return !isScripted() && parameters.fps === undefined && parameters.pace !== 'unthrottled';
  }

  // A scripted run or a replay: its keys come from its script or its recording alone.
  function isScripted() {
    return parameters.clock !== undefined || playing !== null;
  }

  // Once per animation frame the worker is asked for its latest frame; it answers between two
  // of its batches, and only with a frame it has not sent before.
  function animate() {
    if (!running) return;
    if (!frameAsked && worker) {
      frameAsked = true;
      worker.postMessage({type: 'frame'});
    }
    requestAnimationFrame(animate);
  }

  function start(next, replay = null) {
    if (worker) worker.terminate();
    for (const asked of replayAsked.splice(0)) asked.reject(new Error('no replay: the run ended'));
    parameters = {...next};
    playing = replay;
    latest = null;
    drawn = false;
    frameAsked = false;
    exit.hidden = true;
    view.hidden = false;
    message.hidden = true;
    compose();
    chooser.value = kEditions.includes(parameters.edition) ? parameters.edition : kEditions[0];
    api.ready = new Promise((resolve, reject) => {
      settle = {resolve, reject};
    });
    api.ready.catch(() => {});  // a page nobody tests still shows the line
    const unknown = unknownParameter(parameters);
    if (unknown !== undefined) {
      fail(`unknown parameter '${unknown}' (the page takes ${kParameters.join(', ')})`);
      return api.ready;
    }
    if (parameters.pace !== undefined && !kPaces.includes(parameters.pace)) {
      fail(`pace must be ${kPaces.join(' or ')} (got '${parameters.pace}')`);
      return api.ready;
    }
    if (parameters.aspect !== undefined && !kAspects.includes(parameters.aspect)) {
      fail(`aspect must be ${kAspects.join(' or ')} (got '${parameters.aspect}')`);
      return api.ready;
    }
    if (parameters.integer !== undefined && !['', '1'].includes(parameters.integer)) {
      fail(`integer takes no value, or 1 (got '${parameters.integer}')`);
      return api.ready;
    }
    aspectChooser.value = parameters.aspect ?? kAspects[0];
    wholeScale.checked = parameters.integer !== undefined;
    const edition = kEditions.includes(parameters.edition) ? parameters.edition : kEditions[0];
    document.title = edition === 'early' ? 'Cascadium' : 'Cascadium ' + edition;
    // Space is a key of the editions that have the smooth deposit only.
    for (const spaceKey of document.querySelectorAll('.space-key')) {
      spaceKey.hidden = !cascadiumTables.smooth.includes(edition);
    }
    // The control is for live runs the address does not pace otherwise.
    unthrottled.disabled = isScripted() || parameters.fps !== undefined;
    unthrottled.checked = !unthrottled.disabled && parameters.pace === 'unthrottled';
    const run = new Worker('cascadium-worker.js');
    worker = run;
    run.onmessage = receive;
    run.onerror = (event) => fail('the worker stopped: ' + (event.message || 'an error'));
    // A Blob is passed, not its bytes: the worker reads the file a piece at a time, so that a
    // file of any size plays, and Start again plays it once more.
    const replayMessage = replay ? {file: replay.file, name: replay.name} : null;
    compiled.then((module) => run.postMessage({type: 'start', parameters, module,
                                               replay: replayMessage, refresh: atRefresh()}),
                  (error) => fail('the WebAssembly module did not load: ' + error));
    running = true;
    requestAnimationFrame(animate);
    return api.ready;
  }

  // --- keys and controls -----------------------------------------------------------------

  // A key pressed, as the browser names it (its key and its place, and the modifiers held): the
  // worker types what a PC keyboard gives for it, as the window does.
  function press(key, code = '', modifiers = 0) {
    if (running && worker && !isScripted()) {
      worker.postMessage({type: 'press', key, code, modifiers});
    }
  }

  // Every key goes to the demo, which ignores what it does not take, and does nothing else on
  // the page: no Tab moves the focus, no Space scrolls. The browser keeps its own shortcuts,
  // with Ctrl, Alt or Meta, and the function keys, which reach the demo as well.
  window.addEventListener('keydown', (event) => {
    if (event.metaKey || !exit.hidden) return;
    if ((event.target === chooser || event.target === aspectChooser) && event.key !== 'Tab' &&
        event.key !== 'Escape') {
      return;
    }
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.getModifierState('AltGraph') ? 8 : 0);
    press(event.key, event.code, modifiers);
    if (!event.ctrlKey && !event.altKey && !/^F\d+$/.test(event.key)) event.preventDefault();
  });

  for (const button of touchKeys.querySelectorAll('button')) {
    button.addEventListener('click', () => press(button.dataset.key));
  }
  // Touch buttons on a touch screen: at once where the pointer is coarse, else at the first touch.
  const showTouchKeys = () => {
    touchKeys.hidden = false;
    fitView();
  };
  if (window.matchMedia('(any-pointer: coarse)').matches) showTouchKeys();
  window.addEventListener('touchstart', showTouchKeys, {once: true, passive: true});

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  stage.addEventListener('dblclick', (event) => {
    if (exit.hidden) toggleFullscreen();
    event.preventDefault();
  });
  // A button keeps no focus after a click, so Space and Enter go to the demo, not to it again.
  for (const button of document.querySelectorAll('#controls button, #touch-keys button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => button.blur());
  }

  // The address shows the parameters the run was started with, or changed to since.
  function showParameters() {
    const search = Object.entries(parameters)
        .map(([name, value]) => `${name}=${addressText(value)}`).join('&');
    history.replaceState(null, '', search === '' ? location.pathname : '?' + search);
  }

  chooser.addEventListener('change', () => {
    const next = {...parameters, edition: chooser.value};
    chooser.blur();
    start(next);
    showParameters();
  });

  // The picture's shape changes at once, and the run goes on.
  aspectChooser.addEventListener('change', () => {
    if (aspectChooser.value === kAspects[0]) {
      delete parameters.aspect;
    } else {
      parameters.aspect = aspectChooser.value;
    }
    aspectChooser.blur();
    showParameters();
    compose();
  });
  wholeScale.parentElement.addEventListener('mousedown', (event) => event.preventDefault());
  wholeScale.addEventListener('change', () => {
    if (wholeScale.checked) {
      parameters.integer = '1';
    } else {
      delete parameters.integer;
    }
    wholeScale.blur();
    showParameters();
    compose();
  });

  // Like the buttons, the box takes no focus, so Space goes to the demo.
  unthrottled.parentElement.addEventListener('mousedown', (event) => event.preventDefault());
  // The same run goes on at the other pace.
  unthrottled.addEventListener('change', () => {
    if (unthrottled.checked) {
      parameters.pace = 'unthrottled';
    } else {
      delete parameters.pace;
    }
    showParameters();
    unthrottled.blur();
    if (worker) worker.postMessage({type: 'pace', refresh: atRefresh()});
  });

  document.getElementById('restart').addEventListener('click', () => start(parameters, playing));

  // --- replays ---------------------------------------------------------------------------

  function askForReplay() {
    if (!worker) return Promise.reject(new Error('no replay: no run has started'));
    return new Promise((resolve, reject) => {
      replayAsked.push({resolve, reject});
      worker.postMessage({type: 'replay'});
    });
  }

  // The edition a replay file names on its second line, for the name it is saved under.
  function replayEdition(bytes) {
    const lines = new TextDecoder().decode(bytes.subarray(0, 64)).split('\n');
    const named = (lines[1] ?? '').replace(/^edition /, '');
    return kEditions.includes(named) ? named : 'replay';
  }

  document.getElementById('save-replay').addEventListener('click', () => {
    askForReplay().then((bytes) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
      link.download = `cascadium-${replayEdition(bytes)}.replay`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 0);
    }, (error) => {
      message.textContent = 'cascadium: ' + error.message;
      message.hidden = false;
    });
  });

  // The file itself goes to the worker, which reads it as it needs it; what is wrong with it is
  // the line on the page and ready's rejection, which the page has already taken note of.
  function playFile(file) {
    if (!file) return;
    start(parameters, {file, name: file.name});
  }
  const chooseReplay = document.getElementById('play-replay');
  chooseReplay.addEventListener('change', () => {
    playFile(chooseReplay.files[0]);
    chooseReplay.value = '';
  });
  stage.addEventListener('dragover', (event) => {
    if (event.dataTransfer.types.includes('Files')) event.preventDefault();
  });
  stage.addEventListener('drop', (event) => {
    event.preventDefault();
    playFile(event.dataTransfer.files[0]);
  });

  // --- video ----------------------------------------------------------------------------

  // The canvas as the user watches it, recorded by the browser's own encoder as WebM; pressed
  // again, the recording stops and is offered as a file. A browser without MediaRecorder or
  // WebM has no such button.
  const recordButton = document.getElementById('record-video');
  const kVideoTypes = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'];
  const videoType = typeof MediaRecorder === 'undefined' || !view.captureStream ? undefined :
      kVideoTypes.find((type) => MediaRecorder.isTypeSupported(type));
  let recorder = null;
  if (videoType === undefined) recordButton.hidden = true;

  function recordedName() {
    return `cascadium-${chooser.value}.webm`;
  }

  function startRecording() {
    const stream = view.captureStream();
    const chunks = [];
    const started = new MediaRecorder(stream, {mimeType: videoType});
    started.addEventListener('dataavailable', (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    });
    started.addEventListener('stop', () => {
      for (const track of stream.getTracks()) track.stop();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(chunks, {type: 'video/webm'}));
      link.download = recordedName();
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 0);
    });
    started.addEventListener('error', (event) => {
      message.textContent = 'cascadium: the video could not be recorded: ' +
          (event.error?.message ?? 'the browser stopped it');
      message.hidden = false;
    });
    // Pieces each second, so a long recording is not held by the encoder alone.
    started.start(1000);
    recorder = started;
    recordButton.textContent = 'Stop recording';
    recordButton.classList.add('recording');
  }

  function stopRecording() {
    recorder.stop();
    recorder = null;
    recordButton.textContent = 'Record video';
    recordButton.classList.remove('recording');
  }

  recordButton.addEventListener('click', () => {
    if (recorder) stopRecording();
    else startRecording();
  });

  // --- offline ----------------------------------------------------------------------------

  // The service worker keeps the site for a visit with the network off; it is registered once
  // the page has loaded, so it takes nothing from the first frame.
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('cascadium-offline.js').catch(() => {
        // A page opened from a file or an insecure origin runs without it.
      });
    });
  }

  new ResizeObserver(fitView).observe(stage);
  fitView();
  start(readParameters(location.search));
})();
