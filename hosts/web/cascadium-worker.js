// The demo's own thread. It runs frames as fast as it may (or at the pace the address asks
// for), in batches of a few milliseconds; between batches it reads the page's messages: keys
// typed, and the request for the latest frame that the page sends once per animation frame.
//
// Messages from the page:   {type: 'start', parameters: {edition, clock, frames, keys, fps},
//                            module}   (the compiled WebAssembly module, which the page fetches
//                                       while this script loads)
//                           {type: 'key', first, second}   (0 and a second code: extended key)
//                           {type: 'frame'}                (the latest frame, once there is one)
// Messages to the page:     {type: 'frame', dumps, stats}  (a frame, in answer to 'frame')
//                           {type: 'stopped', escaped, dumps, stats}   (the run's last frame)
//                           {type: 'error', message}
// dumps holds the capture tool's bytes (screen, palette, buffer, particles, and text once Esc
// has ended the run), each an ArrayBuffer handed over to the page.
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
  const next = core._cascadium_run(run, kBatchMs);
  if (next < 0) {
    stopped = true;
    const {dumps, transfer} = takeDumps();
    postMessage({type: 'stopped', escaped: next === -2, dumps, stats: stats()}, transfer);
    return;
  }
  offerFrame();
  if (next === 0) {
    pump.port2.postMessage(0);
  } else {
    setTimeout(step, next);
  }
}
pump.port1.onmessage = step;

function start(parameters) {
  const text = (name) => parameters[name] ?? '';
  run = core.ccall('cascadium_start', 'number', ['string', 'string', 'string', 'string', 'string'],
                   ['edition', 'clock', 'frames', 'keys', 'fps'].map(text));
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
    start(message.parameters);
  } else if (message.type === 'key') {
    if (run !== 0 && !stopped) core._cascadium_type_key(run, message.first, message.second);
  } else if (message.type === 'frame') {
    frameWanted = true;
    if (run !== 0) offerFrame();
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
