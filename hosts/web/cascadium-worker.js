// SPDX-License-Identifier: MIT
// The demo's own thread. It runs frames as fast as it may (or at the pace the address asks
// for), in batches of a few milliseconds; between batches it reads the page's messages: keys
// typed, and the request for the latest frame that the page sends once per animation frame.
// A live run at the display's refresh (the page's default) runs one frame for each request
// instead, so each frame is shown once.
//
// Messages from the page:   {type: 'start', parameters: {edition, clock, frames, keys, fps},
//                            refresh,  (true: a frame per request, as described above)
//                            module,   (the compiled WebAssembly module, which the page fetches
//                                       while this script loads)
//                            replay}   (a replay file to play instead: {file, name}, file a
//                                       Blob, read a piece at a time; parameters then give fps
//                                       alone)
//                           {type: 'press', key, code, modifiers}
//                                                          (a key as the browser names it, its
//                                                          KeyboardEvent key and code; modifiers
//                                                          shift 1, ctrl 2, alt 4, altGraph 8)
//                           {type: 'frame'}                (the latest frame, once there is one)
//                           {type: 'pace', refresh}        (a frame per request, or unthrottled)
//                           {type: 'replay'}               (the replay of the run so far)
// Messages to the page:     {type: 'frame', dumps, stats}  (a frame, in answer to 'frame')
//                           {type: 'stopped', escaped, diverged, dumps, stats}
//                                                          (the run's last frame; escaped: the
//                                                          exit screen is shown; diverged: the
//                                                          line that says where a replay left
//                                                          its recording, or null)
//                           {type: 'replay', bytes}        (in answer to 'replay': an
//                                                          ArrayBuffer, or null and a message)
//                           {type: 'error', message}
// dumps holds the capture tool's bytes (screen, palette, buffer, particles, and text once the
// exit screen is shown), each an ArrayBuffer handed over to the page.
'use strict';

importScripts('cascadium-core.js');

// Long enough that looking at the messages costs the loop nothing worth measuring, short
// enough that a key or a frame request waits no longer than a fraction of a display refresh.
const kBatchMs = 4;
const kDumpNames = ['screen', 'palette', 'buffer', 'particles', 'text'];

let core = null;
let run = 0;
let stopped = false;
let frameWanted = false;
let framesShown = -1;
let refresh = false;  // a frame for each of the page's requests, none between them
const pending = [];
const pump = new MessageChannel();

function stats() {
  return {
    frames: core._cascadium_stat(run, 0),
    fps: core._cascadium_stat(run, 1),
    particles: core._cascadium_stat(run, 2),
    overlay: core._cascadium_stat(run, 3) === 1,
    smooth: core._cascadium_stat(run, 4) === 1,
  };
}

function takeDumps() {
  core._cascadium_take_dumps(run);
  const dumps = {};
  const transfer = [];
  kDumpNames.forEach((name, which) => {
    const size = core._cascadium_dump_size(run, which);
    if (size === 0) return;
    const at = core._cascadium_dump(run, which);
    dumps[name] = core.HEAPU8.slice(at, at + size).buffer;
    transfer.push(dumps[name]);
  });
  return {dumps, transfer};
}

function offerFrame() {
  if (!frameWanted || stopped) return;
  const s = stats();
  if (s.frames === 0 || s.frames === framesShown) return;
  frameWanted = false;
  framesShown = s.frames;
  const {dumps, transfer} = takeDumps();
  postMessage({type: 'frame', dumps, stats: s}, transfer);
}

function step() {
  // No time to spend: exactly one frame.
  const next = core._cascadium_run(run, refresh ? 0 : kBatchMs);
  if (next < 0) {
    stopped = true;
    const diverged = next === -3 ? core.UTF8ToString(core._cascadium_error(run)) : null;
    const {dumps, transfer} = takeDumps();
    postMessage({type: 'stopped', escaped: next === -2, diverged, dumps, stats: stats()},
                transfer);
    return;
  }
  offerFrame();
  if (refresh) return;  // the next frame runs when the page asks for it
  if (next === 0) {
    pump.port2.postMessage(0);
  } else {
    setTimeout(step, next);
  }
}
pump.port1.onmessage = step;

// The replay file being played, read by the core a piece at a time as it needs it, so that a
// file of any size is never held whole: the count of bytes put at `into`, 0 at the file's end,
// -1 when it cannot be read (gone, or changed on disk).
let replayFile = null;
self.cascadiumReadReplayPiece = (into, size, offset) => {
  try {
    const piece = new FileReaderSync().readAsArrayBuffer(replayFile.slice(offset, offset + size));
    core.HEAPU8.set(new Uint8Array(piece), into);
    return piece.byteLength;
  } catch {
    return -1;
  }
};

function start(parameters, replay) {
  const text = (name) => parameters[name] ?? '';
  if (replay) {
    // The file's bytes as they are, whatever they hold: the reader says what is wrong with them.
    replayFile = replay.file;
    run = core.ccall('cascadium_start_replay', 'number', ['string', 'string'],
                     [replay.name, text('fps')]);
  } else {
    run = core.ccall('cascadium_start', 'number',
                     ['string', 'string', 'string', 'string', 'string'],
                     ['edition', 'clock', 'frames', 'keys', 'fps'].map(text));
  }
  const error = core.UTF8ToString(core._cascadium_error(run));
  if (error !== '') {
    stopped = true;
    postMessage({type: 'error', message: error});
    return;
  }
  step();
}

function receive(message) {
  if (message.type === 'start') {
    refresh = message.refresh === true;
    start(message.parameters, message.replay);
  } else if (message.type === 'replay') {
    const size = run === 0 ? -2 : core._cascadium_take_replay(run);
    if (size < 0) {
      postMessage({type: 'replay', bytes: null,
                   message: size === -1 ? 'no replay: the run is too long to keep one (over 64 MiB)'
                                        : 'no replay: no run has started'});
    } else {
      const at = core._cascadium_replay_text(run);
      const bytes = core.HEAPU8.slice(at, at + size).buffer;
      postMessage({type: 'replay', bytes}, [bytes]);
    }
  } else if (message.type === 'press') {
    if (run !== 0 && !stopped) {
      core.ccall('cascadium_press', null, ['number', 'string', 'string', 'number'],
                 [run, message.key, message.code, message.modifiers]);
    }
  } else if (message.type === 'frame') {
    frameWanted = true;
    if (run !== 0 && refresh && !stopped) {
      step();
    } else if (run !== 0) {
      offerFrame();
    }
  } else if (message.type === 'pace') {
    const wasRefresh = refresh;
    refresh = message.refresh;
    if (wasRefresh && !refresh && run !== 0 && !stopped) step();
  }
}

onmessage = (event) => {
  const message = event.data;
  if (core !== null) {
    receive(message);
    return;
  }
  pending.push(message);
  if (message.type !== 'start') return;
  const instantiateWasm = (imports, receiveInstance) => {
    WebAssembly.instantiate(message.module, imports)
        .then((instance) => receiveInstance(instance, message.module));
    return {};
  };
  CascadiumCore({instantiateWasm}).then((module) => {
    core = module;
    for (const waiting of pending.splice(0)) receive(waiting);
  }, (error) => {
    postMessage({type: 'error', message: 'the WebAssembly module did not start: ' + error});
  });
};
