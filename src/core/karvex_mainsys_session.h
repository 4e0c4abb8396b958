#pragma once

// Logs the Windows user in without rights (recording a new user row at the site); a deactivated
// account ends the program unless developer mode is on.
void AutoLoginWindowsUser();
