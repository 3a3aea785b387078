// SPDX-License-Identifier: MIT
#include "hosts/scr/settings_dialog.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "hosts/scr/scr_resources.h"

namespace cascadium {
namespace {

// Lives on RunSettingsDialog's stack while the modal dialog runs; the dialog procedure reaches it
// by pointer and leaves the error text in it.
struct DialogState {
  const char* keyName;
  SaverSettings settings;
  std::string error;  // why saving failed
};

// Adds a choice whose item data is `value`, and selects it when it is `current`.
void AddChoice(HWND dialog, int control, const std::string& label, LPARAM value, LPARAM current) {
  // The index comes from the reply, not from a count, because a sorting list may place the new
  // entry anywhere. A negative reply is an error, and the choice is left out.
  const LRESULT at = SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(label.c_str()));
  if (at < 0) return;
  SendDlgItemMessageA(dialog, control, CB_SETITEMDATA, WPARAM(at), value);
  if (value == current) SendDlgItemMessageA(dialog, control, CB_SETCURSEL, WPARAM(at), 0);
}

// The item data of the selected choice, or `otherwise` when none is.
LPARAM Chosen(HWND dialog, int control, LPARAM otherwise) {
  const LRESULT at = SendDlgItemMessageA(dialog, control, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return otherwise;
  return SendDlgItemMessageA(dialog, control, CB_GETITEMDATA, WPARAM(at), 0);
}

// The choices, in order; a saved value that is none of them (set by hand) is offered too, so
// OK keeps it.
template <typename Choices>
void FillNumbers(HWND dialog, int control, const Choices& choices, int current,
                 std::string (*label)(int)) {
  for (int choice : choices) AddChoice(dialog, control, label(choice), choice, current);
  // With choices 30 and 60 and a current value of 45, the loop selects nothing, and 45 is then
  // added and selected.
  if (std::find(choices.begin(), choices.end(), current) == choices.end()) {
    AddChoice(dialog, control, label(current), current, current);
  }
}

void Fill(HWND dialog, const SaverSettings& settings) {
  // Settings without an edition show the first one as selected, so OK then stores that edition by
  // name of choice rather than none.
  const EditionProfile* chosen = settings.edition != nullptr ? settings.edition
                                                             : AllEditions().front();
  for (const EditionProfile* edition : AllEditions()) {
    AddChoice(dialog, IDC_EDITION, EditionChoiceLabel(*edition),
              reinterpret_cast<LPARAM>(edition), reinterpret_cast<LPARAM>(chosen));
  }
  FillNumbers(dialog, IDC_PARTICLES, kSaverParticleChoices, settings.particles,
              ParticleChoiceLabel);
  FillNumbers(dialog, IDC_PACE, kSaverPaceChoices, settings.fps, PaceChoiceLabel);
  // The ampersand makes the label's first letter the check box's Alt key.
  SetDlgItemTextA(dialog, IDC_SMOOTH, SmoothChoiceLabel().insert(0, "&").c_str());
  CheckDlgButton(dialog, IDC_SMOOTH, settings.smooth ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_OVERLAY, settings.overlay ? BST_CHECKED : BST_UNCHECKED);
}

SaverSettings Read(HWND dialog, const SaverSettings& before) {
  // Starting from the old settings keeps whatever the dialog has no control for, and gives each
  // list a value to fall back on when nothing is selected.
  SaverSettings settings = before;
  settings.edition = reinterpret_cast<const EditionProfile*>(
      Chosen(dialog, IDC_EDITION, reinterpret_cast<LPARAM>(before.edition)));
  settings.particles = int(Chosen(dialog, IDC_PARTICLES, before.particles));
  settings.fps = int(Chosen(dialog, IDC_PACE, before.fps));
  settings.smooth = IsDlgButtonChecked(dialog, IDC_SMOOTH) == BST_CHECKED;
  settings.overlay = IsDlgButtonChecked(dialog, IDC_OVERLAY) == BST_CHECKED;
  return settings;
}

INT_PTR CALLBACK SettingsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Stored before the controls are filled, so that a WM_COMMAND arriving from then on finds
      // the state.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      Fill(dialog, reinterpret_cast<DialogState*>(lParam)->settings);
      return TRUE;  // the first control takes the focus
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
      // The low word is the control's number; notices from the lists and check boxes also come
      // this way and fall to the default.
      switch (LOWORD(wParam)) {
        case IDOK: {
          const SaverSettings settings = Read(dialog, state->settings);
          // The dialog closes whether or not saving worked. Its result, 0 for saved and 1 for
          // failed, tells RunSettingsDialog whether there is an error to show.
          EndDialog(dialog, SaveSaverSettings(settings, state->error, state->keyName) ? 0 : 1);
          return TRUE;
        }
        // Esc and the close box arrive here as well; the result is 0, as after a good save, but
        // nothing is written.
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

int RunSettingsDialog(uint64_t parent, const char* keyName) {
  DialogState state{keyName, LoadSaverSettings(keyName), {}};
  HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
  // DialogBoxParamA returns 0 for an invalid owner, which would pass below for a dialog that ended
  // well.
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;  // a stale handle owns nothing
  const INT_PTR status =
      DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                      SettingsProcedure, reinterpret_cast<LPARAM>(&state));
  if (status == 0) return 0;
  // Only status 1 comes with a text in the state; any other, such as -1, means the dialog never
  // ran. The message box repeats the line for a start without a console.
  const std::string line = status == 1 ? state.error : "cannot show the settings dialog";
  std::cerr << kScrProgram << ": " << line << '\n';
  MessageBoxA(owner, line.c_str(), "Cascadium", MB_OK | MB_ICONERROR);
  return 1;
}

}  // namespace cascadium
