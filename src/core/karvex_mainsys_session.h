#pragma once

#include <QString>

// Logs the Windows user in without rights (recording a new user row at the site); a deactivated
// account ends the program unless developer mode is on.
void AutoLoginWindowsUser();

// The explicit login of a user whose password was checked: rights, grid settings, language,
// expert state, session display and the questions about trainings and account applications.
void LoginUser(int userId);

// Asks the logout questions; false when the user keeps the login (nothing has changed then).
// Yes to the clearings question reports them.
bool ConfirmLogout();
// The logout itself, without questions: back to the automatic login and the program language.
void CompleteLogout();
// ConfirmLogout, then CompleteLogout; true when the logout was done.
bool LogoutUser();

// The user's language (empty: the default), its texts read and the change signalled.
void ChangeLanguage(const QString& language);

// Whether the user holds the right (a rights column such as "rrepe") or is a qualified expert;
// "expert" asks for the expert state alone. False for an unknown user.
bool CheckUserRight(int userId, const QString& right);

// The site switch: with two or more sites of the system id the sites dialog offers them.
void ChangeLocation();
// Takes the chosen site once the logout questions let it: true when the site was switched.
bool SwitchToLocation(int siteId);
