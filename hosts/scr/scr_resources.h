// SPDX-License-Identifier: MIT
// The numbers of the .scr's resources and of its settings dialog's controls, shared by the
// resource script and the code.
#pragma once

// The name Windows lists the screensaver under.
#define IDS_SCREENSAVER_NAME 1

#define IDD_SETTINGS 100
#define IDC_EDITION 101
#define IDC_PARTICLES 102
#define IDC_PACE 103
#define IDC_SMOOTH 104
#define IDC_OVERLAY 105
