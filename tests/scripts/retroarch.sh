#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The core in the real RetroArch, on an Xvfb display with Mesa's software GL, no audio and no
# menu: its screenshot after N frames is the capture tool's picture of the same run (a fixed
# start clock, the VGA refresh as the frame time), and its recorder takes the core's frames.
#   retroarch.sh CORE INFO CAPTURE
# The core and its info file are laid out as a system's cores are, and RetroArch is given the
# core by its short name, so it finds the core among its cores as a user's Load Core does.
# Exits 77 (skipped) where RetroArch, Xvfb or ffprobe is missing.
set -euo pipefail
core_file=$1
info_file=$2
capture=$3
for tool in retroarch Xvfb ffmpeg ffprobe pngtopnm; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$work/cores" "$work/info"
cp "$core_file" "$work/cores/"
cp "$info_file" "$work/info/"
core=cascadium
chmod 700 "$XDG_RUNTIME_DIR"

# video_gpu_screenshot off: the screenshot is the core's own frame at its own size, unfiltered,
# not what the GL driver scaled onto the window.
cat > "$work/retroarch.cfg" <<CFG
video_driver = "gl"
audio_driver = "null"
menu_driver = "null"
input_driver = "x"
video_vsync = "false"
video_threaded = "false"
video_gpu_screenshot = "false"
config_save_on_exit = "false"
savestate_auto_load = "false"
core_options_path = "$work/options.cfg"
screenshot_directory = "$work"
libretro_directory = "$work/cores"
libretro_info_path = "$work/info"
core_info_cache_enable = "false"
CFG
cat > "$work/options.cfg" <<CFG
cascadium_edition = "1.4"
cascadium_clock = "12:00"
cascadium_pace = "1"
CFG

status=0
run() {  # frames, then RetroArch's own arguments
  local frames=$1
  shift
  if ! timeout 60 retroarch --verbose -c "$work/retroarch.cfg" -L "$core" --max-frames="$frames" "$@" \
      > "$work/retroarch.log" 2>&1; then
    echo "retroarch failed:"
    tail -n 20 "$work/retroarch.log"
    exit 1
  fi
  grep -q 'matches core file ".*/cores/cascadium_libretro.so"' "$work/retroarch.log" ||
    { echo "RetroArch did not find the core among its cores"; exit 1; }
}

for frames in 1 100 250; do
  run "$frames" --max-frames-ss --max-frames-ss-path="$work/retroarch-$frames.png"
  "$capture" --clock 43200 --frames "$frames" --frame-time 0.014268123 --png "$work/capture-$frames.png"
  if cmp -s <(pngtopnm "$work/retroarch-$frames.png") <(pngtopnm "$work/capture-$frames.png"); then
    echo "screenshot after $frames frames: the capture tool's picture"
  else
    echo "screenshot after $frames frames differs from the capture tool's picture"
    status=1
  fi
done

# Rewind and run-ahead on: RetroArch saves a state every frame, and runs two frames ahead of the
# last one it counts, loading back each time, so its picture after 100 frames is frame 102: the
# capture tool's picture of 102 frames, which it would not be if the loads changed anything.
cp "$work/retroarch.cfg" "$work/plain.cfg"
cat >> "$work/retroarch.cfg" <<CFG
rewind_enable = "true"
run_ahead_enabled = "true"
run_ahead_frames = "2"
run_ahead_secondary_instance = "false"
CFG
run 100 --max-frames-ss --max-frames-ss-path="$work/ahead-100.png"
"$capture" --clock 43200 --frames 102 --frame-time 0.014268123 --png "$work/capture-102.png"
if cmp -s <(pngtopnm "$work/ahead-100.png") <(pngtopnm "$work/capture-102.png"); then
  echo "screenshot with rewind and two frames of run-ahead: the capture tool's frame 102"
else
  echo "screenshot with rewind and two frames of run-ahead is not the capture tool's frame 102"
  status=1
fi
cp "$work/plain.cfg" "$work/retroarch.cfg"

# The recorder: RetroArch's FFmpeg recording of 140 frames, losslessly (FFV1 in its own 8-bit
# RGB), holds the core's frames: 140 of them at its size, the first and the last the capture
# tool's pictures of frames 1 and 140.
cat > "$work/record.cfg" <<CFG
format = matroska
vcodec = ffv1
pix_fmt = bgr0
acodec = flac
threads = 1
CFG
run 140 --record "$work/run.mkv" --recordconfig "$work/record.cfg"
read -r width height count < <(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$work/run.mkv" | tr ',' ' ')
echo "recording: ${width}x${height}, $count frames"
if [ "$width" != 320 ] || [ "$height" != 200 ] || [ "$count" != 140 ]; then
  echo "the recording is not the core's 140 frames"
  status=1
fi
ffmpeg -v error -i "$work/run.mkv" -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt rgb24 "$work/run.rgb"
frame_bytes=$((320 * 200 * 3))
"$capture" --clock 43200 --frames 140 --frame-time 0.014268123 --png "$work/capture-140.png"
for frame in 1 140; do
  if cmp -s <(tail -c +$(((frame - 1) * frame_bytes + 1)) "$work/run.rgb" | head -c $frame_bytes) \
            <(pngtopnm "$work/capture-$frame.png" | tail -c $frame_bytes); then
    echo "recorded frame $frame: the capture tool's picture"
  else
    echo "recorded frame $frame differs from the capture tool's picture"
    status=1
  fi
done
exit $status
