// SPDX-License-Identifier: MIT
#include "hosts/scr/saver_registry.h"

#include <windows.h>

#include <vector>

namespace cascadium {
// The names to look for come from writing out default settings, so loading and saving share one
// list. A value that is absent, not REG_SZ or too long is left out of what ReadSaverValues gets.
SaverSettings LoadSaverSettings(const char* keyName) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return ReadSaverValues({});
  }
  std::vector<SaverValue> values;
  for (const SaverValue& wanted : WriteSaverValues(SaverSettings{})) {
    char text[64] = {};
    DWORD type = 0;
    // One byte is held back for a terminator, as a registry string may be stored without one; data
    // over 63 bytes fails the query.
    DWORD size = sizeof(text) - 1;
    if (RegQueryValueExA(key, wanted.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      text[size < sizeof(text) ? size : sizeof(text) - 1] = '\0';
      values.push_back({wanted.name, text});
    }
  }
  RegCloseKey(key);
  return ReadSaverValues(values);
}

bool SaveSaverSettings(const SaverSettings& settings, std::string& error,
                       const char* keyName) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    error = "cannot write the settings under HKEY_CURRENT_USER\\Software\\Cascadium";
    return false;
  }
  bool saved = true;
  for (const SaverValue& value : WriteSaverValues(settings)) {
    // The size counts the terminator, so "30" is stored as 3 bytes. A failure does not stop the
    // loop, so a failed save can still have changed some values.
    if (RegSetValueExA(key, value.name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.text.c_str()),
                       DWORD(value.text.size() + 1)) != ERROR_SUCCESS) {
      saved = false;
    }
  }
  RegCloseKey(key);
  if (!saved) error = "cannot write the settings under HKEY_CURRENT_USER\\Software\\Cascadium";
  return saved;
}

}  // namespace cascadium
