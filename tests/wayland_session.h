// SPDX-License-Identifier: MIT
// Helpers for running the real program under a Wayland compositor of its own, as a user of a
// Wayland desktop meets it: sway's headless backend as an unprivileged user, in a runtime folder
// of its own so sessions run side by side; its windows found through sway's IPC, screenshots
// taken by grim, keys typed on a virtual keyboard the session holds, and the close request the
// compositor sends. The child processes and screenshots are the X11 helpers'. Every wait is
// bounded.
#pragma once

#include <linux/input-event-codes.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/x11_session.h"

namespace cascadium::wayland {

using std::chrono::milliseconds;
using x11::Child;
using x11::Clock;
using x11::Output;
using x11::Pause;
using x11::Screenshot;

// ---- sway's answers: a little JSON reader, enough for its tree ----

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // An object's members: names[i] names values[i] (a vector of pairs could not hold the type
  // being defined).
  std::vector<std::string> names;
  std::vector<Json> values;

  const Json* Find(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return &values[i];
    }
    return nullptr;
  }
  double Number(std::string_view name) const {
    const Json* value = Find(name);
    return value != nullptr && value->kind == Kind::kNumber ? value->number : 0;
  }
  std::string Text(std::string_view name) const {
    const Json* value = Find(name);
    return value != nullptr && value->kind == Kind::kString ? value->text : std::string();
  }
  bool Boolean(std::string_view name) const {
    const Json* value = Find(name);
    return value != nullptr && value->kind == Kind::kBool && value->boolean;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The whole text as one value; nullopt when it is not JSON.
  std::optional<Json> Read() {
    Json value;
    if (!Value(value, 0)) return std::nullopt;
    Space();
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Space() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Escapes beyond ASCII come out as '?': sway's titles here are the program's own.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        const char e = text_[at_++];
        if (e == 'u') {
          if (at_ + 4 > text_.size()) return false;
          const std::string digits(text_.substr(at_, 4));
          char* end = nullptr;
          const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
          if (end != digits.c_str() + 4) return false;
          at_ += 4;
          c = code < 0x80 ? char(code) : '?';
        } else {
          const char* from = "nrtbf";
          const char* to = "\n\r\t\b\f";
          const char* found = std::strchr(from, e);
          c = found != nullptr && e != '\0' ? to[found - from] : e;
        }
      }
      out += c;
    }
    return Take('"');
  }
  bool Value(Json& value, int depth) {
    if (depth > 64) return false;
    Space();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = Json::Kind::kObject;
      if (Take('}')) return true;
      do {
        std::string key;
        Json member;
        if (!String(key) || !Take(':') || !Value(member, depth + 1)) return false;
        value.names.push_back(std::move(key));
        value.values.push_back(std::move(member));
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      ++at_;
      value.kind = Json::Kind::kArray;
      if (Take(']')) return true;
      do {
        Json item;
        if (!Value(item, depth + 1)) return false;
        value.items.push_back(std::move(item));
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      value.kind = Json::Kind::kString;
      return String(value.text);
    }
    if (Word("true")) {
      value.kind = Json::Kind::kBool;
      value.boolean = true;
      return true;
    }
    if (Word("false")) {
      value.kind = Json::Kind::kBool;
      return true;
    }
    if (Word("null")) return true;
    const std::size_t start = at_;
    while (at_ < text_.size() && std::strchr("+-0123456789.eE", text_[at_]) != nullptr) ++at_;
    if (at_ == start) return false;
    value.kind = Json::Kind::kNumber;
    const std::string digits(text_.substr(start, at_ - start));
    char* end = nullptr;
    value.number = std::strtod(digits.c_str(), &end);
    return end == digits.c_str() + digits.size();
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// ---- The keyboard ----

// The virtual keyboard protocol that sway offers (zwp_virtual_keyboard_v1), declared here as
// wayland-scanner would from its description: the manager makes a keyboard on a seat, the
// keyboard takes a keymap, keys and the modifiers' state.
inline const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
inline const wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
inline const wl_interface kVirtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4,
                                                       kKeyboardRequests,         0, nullptr};
inline const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualKeyboardInterface};
inline const wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
inline const wl_interface kVirtualKeyboardManagerInterface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, kManagerRequests, 0, nullptr};
enum KeyboardRequest : uint32_t { kKeymapRequest, kKeyRequest, kModifiersRequest, kDestroy };

// A keyboard as the compositor's seat sees a real one: the evdev key codes of a PC keyboard
// under the US layout, its keymap given once, and the modifiers' state sent after every key as
// the keymap works it out. Programs see the same key codes, key names and text as from the
// keyboard on the desk. (wtype makes a keymap of its own for each call, its keys at made-up key
// codes: SDL 2.26 then loses keys, names them by stale key codes, and at times faults in
// xkbcommon when a keymap with Shift in it gives way to another.)
class Keyboard {
 public:
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  ~Keyboard() { Close(); }

  // Empty when the keyboard is there; otherwise what is missing.
  std::string Open(const std::string& socketPath) {
    display_ = wl_display_connect(socketPath.c_str());
    if (display_ == nullptr) return "cannot connect to " + socketPath;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    wl_display_roundtrip(display_);
    if (seat_ == nullptr || manager_ == nullptr) {
      return "the compositor offers no seat or no virtual keyboard";
    }
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    keymap_ = context_ != nullptr
                  ? xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                  : nullptr;
    state_ = keymap_ != nullptr ? xkb_state_new(keymap_) : nullptr;
    if (state_ == nullptr) return "no US keymap (xkb-data's files)";
    keyboard_ = static_cast<wl_proxy*>(wl_proxy_marshal_flags(reinterpret_cast<wl_proxy*>(manager_),
                                                              0, &kVirtualKeyboardInterface, 1, 0,
                                                              seat_, nullptr));
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("cascadium-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == ssize_t(size);
    std::free(text);
    if (!written) {
      if (fd >= 0) close(fd);
      return "cannot hand the keymap over";
    }
    wl_proxy_marshal_flags(keyboard_, kKeymapRequest, nullptr, 1, 0,
                           uint32_t{XKB_KEYMAP_FORMAT_TEXT_V1}, fd, uint32_t(size));
    close(fd);
    Modifiers();
    return wl_display_roundtrip(display_) < 0 ? "the compositor refused the keyboard" : "";
  }

  // Presses and releases each key in turn, named as a key symbol ("Tab", "plus", "F12",
  // "Escape", "space", "a"): the key that makes it in the layout, with Shift held around it
  // where the symbol is its shifted one. Each key is taken by the compositor before the next.
  bool Type(std::initializer_list<std::string_view> symbols) {
    if (keyboard_ == nullptr) return false;
    for (std::string_view symbol : symbols) {
      const std::optional<std::pair<xkb_keycode_t, xkb_level_index_t>> key = KeyFor(symbol);
      if (!key) {
        ADD_FAILURE() << "no key makes " << symbol << " in the US layout";
        return false;
      }
      const bool shifted = key->second == 1;
      if (shifted) Key(KEY_LEFTSHIFT, true);
      Key(key->first - 8, true);
      Key(key->first - 8, false);
      if (shifted) Key(KEY_LEFTSHIFT, false);
      if (wl_display_roundtrip(display_) < 0) return false;
    }
    return true;
  }

  void Close() {
    if (keyboard_ != nullptr) {
      wl_proxy_marshal_flags(keyboard_, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
      keyboard_ = nullptr;
    }
    if (manager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
    manager_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
    if (state_ != nullptr) xkb_state_unref(state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    if (context_ != nullptr) xkb_context_unref(context_);
    state_ = nullptr;
    keymap_ = nullptr;
    context_ = nullptr;
  }

 private:
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto* self = static_cast<Keyboard*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, kVirtualKeyboardManagerInterface.name) == 0) {
      self->manager_ = wl_registry_bind(registry, name, &kVirtualKeyboardManagerInterface, 1);
    }
  }
  static void GlobalRemoved(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

  // The key and level that make `symbol` in the first layout, the unshifted level first.
  std::optional<std::pair<xkb_keycode_t, xkb_level_index_t>> KeyFor(std::string_view symbol) {
    const xkb_keysym_t wanted =
        xkb_keysym_from_name(std::string(symbol).c_str(), XKB_KEYSYM_NO_FLAGS);
    if (wanted == XKB_KEY_NoSymbol) return std::nullopt;
    for (xkb_level_index_t level = 0; level < 2; ++level) {
      for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
           code <= xkb_keymap_max_keycode(keymap_); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
        if (count == 1 && syms[0] == wanted) return std::pair{code, level};
      }
    }
    return std::nullopt;
  }

  void Key(uint32_t evdev, bool down) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint32_t time = uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
    wl_proxy_marshal_flags(
        keyboard_, kKeyRequest, nullptr, 1, 0, time, evdev,
        uint32_t{down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED});
    xkb_state_update_key(state_, evdev + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    Modifiers();
  }

  void Modifiers() {
    wl_proxy_marshal_flags(
        keyboard_, kModifiersRequest, nullptr, 1, 0,
        uint32_t(xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED)),
        uint32_t(xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED)),
        uint32_t(xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED)),
        uint32_t(xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)));
  }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  void* manager_ = nullptr;
  wl_proxy* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

// ---- The compositor ----

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window as sway shows it: where its own pixels are on the output, and its state.
struct SwayWindow {
  long id = 0;
  int pid = 0;
  std::string title;
  std::string appId;
  Rect content;  // the window's own pixels, in output coordinates
  bool fullscreen = false;
  bool focused = false;
};

// The output a session shows: its size in pixels and its scale.
struct OutputShape {
  int width = 1280;
  int height = 960;
  int scale = 1;
};

inline constexpr char kSway[] = "/usr/bin/sway";
inline constexpr char kSwaymsg[] = "/usr/bin/swaymsg";
inline constexpr char kGrim[] = "/usr/bin/grim";
inline constexpr char kSetpriv[] = "/usr/bin/setpriv";

// Empty when a sway session can be had here; otherwise the one line that says why not.
inline std::string Unavailable() {
  for (const char* program : {kSway, kSwaymsg, kGrim}) {
    if (access(program, X_OK) != 0) {
      return std::string("no ") + program +
             ": the Wayland tests need sway and grim (scripts/install-deps.sh installs them)";
    }
  }
  if (geteuid() == 0) {
    if (getpwnam("nobody") == nullptr) {
      return "sway refuses to run as root and there is no user nobody to run it as";
    }
    if (access(kSetpriv, X_OK) != 0) {
      return "sway refuses to run as root, and there is no /usr/bin/setpriv (util-linux) to "
             "run it as nobody";
    }
  }
  return {};
}

// A sway of its own: headless, drawing with pixman, with no input devices but the session's
// virtual keyboard; windows float at the size they ask for, with no border, so a window's
// pixels are its own. Run as nobody when the tests run as root, which sway refuses.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    keyboard_.Close();
    if (sway_.Running()) {
      sway_.Signal(SIGTERM);
      if (!sway_.Finish(milliseconds(3000))) sway_.Kill();
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Empty once sway answers and the keyboard is there; otherwise what went wrong, with the end
  // of sway's log.
  std::string Start(const OutputShape& shape = {}, milliseconds timeout = milliseconds(10000)) {
    char name[] = "/tmp/cascadium-wayland-XXXXXX";
    if (mkdtemp(name) == nullptr) return "cannot make a runtime folder";
    dir_ = name;
    const std::string config = dir_ + "/config";
    std::ofstream(config) << "output HEADLESS-1 resolution " << shape.width << "x" << shape.height
                          << " scale " << shape.scale << "\n"
                          << "xwayland disable\n"
                             "default_border none\n"
                             "default_floating_border none\n"
                             "floating_maximum_size -1 x -1\n"
                             "for_window [app_id=\".*\"] floating enable\n"
                             "for_window [title=\".*\"] floating enable\n"
                             "focus_on_window_activation focus\n";
    std::vector<std::string> argv;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr) return "no user nobody";
      if (chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
          chown(config.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        return "cannot give the runtime folder to nobody";
      }
      argv = {kSetpriv, "--reuid=" + std::to_string(nobody->pw_uid),
              "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
    }
    chmod(dir_.c_str(), 0700);
    // sway's log goes to a file: a pipe nobody read would stop it once full.
    const std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" 2>\"$LOG\"", "sh"};
    argv.insert(argv.begin(), shell.begin(), shell.end());
    for (const char* word : {"/usr/bin/env", "-i"}) argv.emplace_back(word);
    for (const std::string& setting : std::vector<std::string>{
             "PATH=/usr/bin:/bin", "HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_,
             std::string("WLR_BACKENDS=headless"), std::string("WLR_RENDERER=pixman"),
             std::string("WLR_LIBINPUT_NO_DEVICES=1")}) {
      argv.push_back(setting);
    }
    for (const std::string& word : {std::string(kSway), std::string("-c"), config}) {
      argv.push_back(word);
    }
    if (!sway_.Start(argv, x11::Environment({}, {"LOG=" + dir_ + "/sway.log"}), Output::kDiscard)) {
      return "sway could not be started";
    }
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && sway_.Running()) {
      FindSockets();
      if (!socket_.empty() && !ipc_.empty() && Ask({"-t", "get_outputs"})) break;
      Pause(milliseconds(20));
    }
    if (socket_.empty() || ipc_.empty() || !sway_.Running()) {
      return "sway did not start (" + sway_.Describe() + "); its log ends:\n" + LogTail();
    }
    if (std::string error = keyboard_.Open(dir_ + "/" + socket_); !error.empty()) {
      return "the session's keyboard: " + error;
    }
    return {};
  }

  // The environment of a program shown in the session: no X display, SDL told to use Wayland.
  std::vector<std::string> ProgramEnvironment(std::vector<std::string> add = {}) const {
    add.push_back("XDG_RUNTIME_DIR=" + dir_);
    add.push_back("WAYLAND_DISPLAY=" + socket_);
    add.push_back("SDL_VIDEODRIVER=wayland");
    return x11::Environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER",
                             "XDG_RUNTIME_DIR", "SWAYSOCK"},
                            add);
  }

  // The first window titled `title` for which `wanted` holds, waited for up to `timeout`.
  std::optional<SwayWindow> FindWindow(
      const std::string& title, milliseconds timeout,
      const std::function<bool(const SwayWindow&)>& wanted = [](const SwayWindow&) {
        return true;
      }) {
    const auto deadline = Clock::now() + timeout;
    do {
      for (const SwayWindow& window : Windows()) {
        if (window.title == title && window.content.width > 0 && wanted(window)) return window;
      }
      Pause(milliseconds(20));
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

  // The windows sway shows, as its tree has them.
  std::vector<SwayWindow> Windows() {
    std::vector<SwayWindow> windows;
    std::string tree;
    if (!Ask({"-t", "get_tree"}, &tree)) return windows;
    const std::optional<Json> root = JsonReader(tree).Read();
    if (root) Collect(*root, windows);
    return windows;
  }

  // The pixels of `area` of the output, at the output's scale.
  Screenshot Take(const Rect& area) {
    Screenshot shot;
    Child grim;
    const std::string geometry = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                                 std::to_string(area.width) + "x" + std::to_string(area.height);
    if (!grim.Start({kGrim, "-g", geometry, "-t", "ppm", "-"}, ToolEnvironment()) ||
        !grim.Finish(milliseconds(10000)) || grim.ExitStatus() != 0) {
      return shot;
    }
    // P6, the width, the height and 255, each followed by one white space, then the pixels.
    std::size_t at = 0;
    std::vector<long> header;
    while (header.size() < 4 && at < grim.out.size()) {
      while (at < grim.out.size() && std::isspace(static_cast<unsigned char>(grim.out[at]))) ++at;
      const std::size_t start = at;
      while (at < grim.out.size() && !std::isspace(static_cast<unsigned char>(grim.out[at]))) ++at;
      const std::string word = grim.out.substr(start, at - start);
      header.push_back(header.empty() ? (word == "P6" ? 6 : -1) : std::atol(word.c_str()));
    }
    ++at;
    if (header.size() < 4 || header[0] != 6 || header[3] != 255) return shot;
    const std::size_t pixels = std::size_t(header[1]) * std::size_t(header[2]);
    if (grim.out.size() - std::min(at, grim.out.size()) < pixels * 3) return shot;
    shot.width = int(header[1]);
    shot.height = int(header[2]);
    shot.rgb.resize(pixels);
    const auto* bytes = reinterpret_cast<const unsigned char*>(grim.out.data() + at);
    for (std::size_t i = 0; i < pixels; ++i) {
      shot.rgb[i] =
          uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return shot;
  }

  // A sway command, as a key binding or a user's swaymsg gives it; whether sway did it.
  bool Command(const std::string& command) { return Ask({command}); }

  // What the close button of a window's title bar sends: the window's own request to close.
  bool AskToClose(const SwayWindow& window) {
    return Command("[con_id=" + std::to_string(window.id) + "] kill");
  }

  // Ends sway with `signal`, as a session's end or the compositor's crash does; whether it
  // ended.
  bool End(int signal) {
    keyboard_.Close();
    sway_.Signal(signal);
    return sway_.Finish(milliseconds(5000));
  }

  Keyboard& Keys() { return keyboard_; }
  const std::string& RuntimeDir() const { return dir_; }

 private:
  void FindSockets() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) socket_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) ipc_ = entry.path().string();
    }
  }

  std::vector<std::string> ToolEnvironment() const {
    return x11::Environment(
        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SWAYSOCK"},
        {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + ipc_});
  }

  bool Ask(const std::vector<std::string>& words, std::string* answer = nullptr) {
    std::vector<std::string> argv = {kSwaymsg, "-r"};
    argv.insert(argv.end(), words.begin(), words.end());
    Child swaymsg;
    if (!swaymsg.Start(argv, ToolEnvironment()) || !swaymsg.Finish(milliseconds(5000))) {
      return false;
    }
    if (answer != nullptr) *answer = swaymsg.out;
    return swaymsg.ExitStatus() == 0;
  }

  static void Collect(const Json& node, std::vector<SwayWindow>& windows) {
    const Json* pid = node.Find("pid");
    if (pid != nullptr && pid->kind == Json::Kind::kNumber) {
      SwayWindow window;
      window.id = long(node.Number("id"));
      window.pid = int(pid->number);
      window.title = node.Text("name");
      window.appId = node.Text("app_id");
      window.fullscreen = node.Number("fullscreen_mode") != 0;
      window.focused = node.Boolean("focused");
      const Json* rect = node.Find("rect");
      const Json* inner = node.Find("window_rect");
      if (rect != nullptr && inner != nullptr) {
        window.content = Rect{int(rect->Number("x") + inner->Number("x")),
                              int(rect->Number("y") + inner->Number("y")),
                              int(inner->Number("width")), int(inner->Number("height"))};
      }
      windows.push_back(window);
    }
    for (const char* list : {"nodes", "floating_nodes"}) {
      if (const Json* children = node.Find(list)) {
        for (const Json& child : children->items) Collect(child, windows);
      }
    }
  }

  std::string LogTail() const {
    std::ifstream log(dir_ + "/sway.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    return text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  }

  Child sway_;
  std::string dir_;
  std::string socket_;
  std::string ipc_;
  Keyboard keyboard_;
};

}  // namespace cascadium::wayland
