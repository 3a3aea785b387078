// SPDX-License-Identifier: MIT
// The .scr's settings in the Windows registry: saved, read back, and a key nobody wrote or a
// value damaged by hand giving the defaults. The tests use a key of their own, removed after.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "hosts/scr/saver_registry.h"

namespace cascadium {
namespace {

constexpr const char* kTestKey = "Software\\Cascadium\\ScreensaverTest";

class SaverRegistry : public testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
};

TEST_F(SaverRegistry, SavedSettingsReadBack) {
  const SaverSettings wrote{&kEdition13, 800, true, true, 70};
  std::string error;
  ASSERT_TRUE(SaveSaverSettings(wrote, error, kTestKey)) << error;
  const SaverSettings read = LoadSaverSettings(kTestKey);
  EXPECT_EQ(read.edition, &kEdition13);
  EXPECT_EQ(read.particles, 800);
  EXPECT_TRUE(read.smooth);
  EXPECT_TRUE(read.overlay);
  EXPECT_EQ(read.fps, 70);
}

TEST_F(SaverRegistry, NoKeyGivesTheDefaults) {
  const SaverSettings read = LoadSaverSettings(kTestKey);
  EXPECT_EQ(read.edition, AllEditions().front());
  EXPECT_EQ(read.particles, 0);
  EXPECT_FALSE(read.overlay);
}

TEST_F(SaverRegistry, ValueOfAnotherTypeKeepsItsDefault) {
  std::string error;
  ASSERT_TRUE(SaveSaverSettings({&kEdition14, 800, false, true, 0}, error, kTestKey)) << error;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const DWORD number = 1200;
  RegSetValueExA(key, "Particles", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof(number));
  RegCloseKey(key);
  const SaverSettings read = LoadSaverSettings(kTestKey);
  EXPECT_EQ(read.particles, 0);
  EXPECT_TRUE(read.overlay);
}

}  // namespace
}  // namespace cascadium
