// SPDX-License-Identifier: MIT
// A window for a screensaver's preview to draw in, as Windows' display settings give one: a
// window of another program, its client area WIDTH x HEIGHT, its handle printed in decimal on
// standard output. A key pressed in it destroys the window while this program goes on, as the
// settings dialog's preview goes when the dialog closes. Built with mingw-w64 by the tests that
// use it.
//
//   preview_window.exe WIDTH HEIGHT
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview_window WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  WNDCLASSA type{};
  type.lpfnWndProc = Procedure;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = "CascadiumPreviewTest";
  // White, so that the window's owner painting it shows against the picture.
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (RegisterClassA(&type) == 0) return 1;
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExA(0, type.lpszClassName, "Preview window", WS_OVERLAPPEDWINDOW,
                                40, 40, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, type.hInstance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  std::fflush(stdout);
  // Once the window is gone no message comes, and the program waits to be ended.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
