#pragma once

// Pieces the lists of the user manager share (internal to its modules).

#include <QColor>
#include <QString>

class QCheckBox;
class QComboBox;
class QToolBar;
class QToolButton;

namespace platform {
class Connection;
class DataSet;
class Query;
class DBGrid;
struct CellPaint;
}  // namespace platform

namespace usermanager {

// A button of a tool bar with one of the style's pictures.
QToolButton* toolButton(QToolBar* bar, const char* name, int standardPixmap);

// "keine Daten", "1 Datensatz" or "n Datensätze".
QString recordCountCaption(int count);

// The sort-direction box's caption: down-pointing triangle when ticked, up-pointing otherwise.
void setSortDirectionCaption(QCheckBox* box);

// Filters the loaded rows by a typed text: the field LIKE "*text*" (quoted), or no filter for an
// empty text; then the first row whose field begins with the text (ignoring case) is current.
void applySearch(platform::DataSet& list, const QString& field, const QString& text);

// The grid colours of the settings, and the list's grid set up with them and its grid id.
void setUpGrid(platform::DBGrid* grid, int gridId);

// A box's index as it is saved: -1 (no selection) as 0.
int savedIndex(const QComboBox* box);
// Selects the saved index, the first entry for a negative or unknown one.
void selectSavedIndex(QComboBox* box, int index);

// The current user's saved value of a grid's settings row, 0 without one.
int userSetValue(int gridId, const char* column);

// The trainings list's statement: every column but the certificate's bytes (whether it has one is
// `hasfile`, which one `filesum`), under the condition given (on users u), newest first.
void setTrainingsSql(platform::Query& trainings, const QString& condition);
// Inside a write, with the training's row locked: refuses (StaleRecord) when its certificate is
// not the one the list's current row showed: stored, replaced or removed at another workstation.
void requireShownCertificate(const platform::DataSet& trainings);
// Font colour of a training in a list by its state; a training with a certificate is blue.
QColor trainingColour(int confirm, bool withCertificate);
// The status line of the list's current training: its validity and the alternative condition.
QString trainingStatusText(const platform::DataSet& trainings);
// Asks for a file (proposing the name), writes the training's certificate into it and opens it.
void saveAndOpenCertificate(int trainingId, const QString& proposedName);

// Inside a write: locks every user row of the site, so that writes which could take the last
// user-manager right away take turns; the number of active user managers before the change.
int lockSiteUsers();
// Inside a write, after its change: refuses it (StaleRecord with the message, by default
// rsuc_nousermanagerleft) when the site had active user managers before and has none now.
void requireUserManagerLeft(int before, const QString& message = {});

// Inside a write on `connection`: adds a group (table "`groups`") or department ("areas") of the
// site and hands back its id. Another of the same name refuses with "Datensatz bereits vorhanden",
// whether the check finds it or the site's unique key does (two workstations at one moment).
int insertNamedRow(platform::Connection& connection, const QString& table, int locid, const QString& name);

}  // namespace usermanager
