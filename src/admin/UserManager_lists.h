#pragma once

// Pieces the lists of the user manager share (internal to its modules).

#include <QString>

class QCheckBox;
class QComboBox;
class QToolBar;
class QToolButton;

namespace platform {
class DataSet;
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

}  // namespace usermanager
