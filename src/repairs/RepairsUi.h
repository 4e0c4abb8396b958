#pragma once

#include "core/GridLook.h"
#include "core/karvex_mainsys_routines.h"
#include "core/WriteGuard.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Named.h"

#include <QApplication>
#include <QDate>
#include <QIcon>
#include <QStyle>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QLabel;
class QListWidget;
class QToolButton;

namespace platform {
class Connection;
}

// What the windows of the repairs share on screen.

// A control with its name (the Qt object name tests find it by).
using platform::named;

// A label with its name that shows stored text as plain text.
QLabel* plainLabel(QWidget* parent, const char* name);
// A tool button with its name and a standard icon.
QToolButton* toolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon);
QToolButton* toolButton(QWidget* parent, const char* name, const QIcon& icon);
// A panel on the colours of a risk group (the control's own background for none).
void SetRiskPanelColors(QLabel* panel, int risiko);
// A ticket label in the link colour where it opens the ticket, else in the palette's text colour.
void ShowTicketAsLink(QLabel* label, bool link);

// The database-wait cursor while a statement runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The entry of a choice list whose attached code is `code`; -1 when none.
int IndexOfCode(const QComboBox* box, int code);
// The attached code of the selected entry; 0 when none is selected.
int SelectedCode(const QComboBox* box);

// A list's search: filtering on, the field containing the text as typed (every character, "*",
// "?" and the backslash too, stands for itself; an empty text removes the filter); the row whose
// field equals the text, if any, becomes current.
void ApplySearchFilter(platform::DataSet& data, const QString& fieldName, const QString& text);

// Re-reads a list: the row with the key `id` becomes current when there is one, otherwise the
// cursor keeps its position.
void RereadKeepingRow(platform::DataSet& data, const QString& keyField, int id);

// The row above a list dialog's grid: its tool buttons, then the search label and edit.
QHBoxLayout* ToolAndSearchRow(QWidget* dialog, std::initializer_list<QToolButton*> buttons, QLabel* label, QLineEdit* edit);

// Inside RunWrite: locks the row of the table with the id for the rest of the transaction;
// StaleRecord with the message (empty: the general one) when the row is gone.
void LockRowOrRefuse(const QString& table, int id, const QString& message = {});

// Inside RunWrite on `c`: StaleRecord with `message` when a row of the site other than `ownId` (0:
// any row) carries the name in the column, compared as the column compares. A plain read: the
// table's unique key holds the name against a workstation storing it at this moment, and a locking
// read of a name that is not there would take a gap lock on which two such workstations deadlock.
void RequireFreeName(platform::Connection& c, const QString& table, const QString& column, int locid,
                     const QString& name, int ownId, const QString& message);

// Deletes the current row of a list that the user confirmed, as the database has it now: refused
// with the general message when a column of `shownColumns` changed since the list was read, with
// the row's own message when it is gone (empty: the general one), and with `inUse` ("%1": the
// number) when `useCount` finds records that name it. True when deleted.
bool DeleteListedRow(const platform::DataSet& list, const QString& keyField, const QString& table,
                     const QStringList& shownColumns, const std::function<int(int)>& useCount, const QString& inUse,
                     const QString& goneMessage = {});

// Where an order of a list row lies: "installation - row (level) - position", from the row's
// fields anlage, rowname, level and position; an empty one is left out.
QString OrderPlace(const platform::DataSet& row);

// The longest name a name column holds (VARCHAR(255)).
inline constexpr int MaxNameLength = 255;

// The address a ticket opens (the ticket address setting, "/" and the ticket as an encoded path
// segment); empty without a ticket, without the setting or when it is no http/https address.
QString TicketAddress(const QString& ticket);
// A typed ticket with a pasted ticket address in front reduced to the ticket, trimmed.
QString StripTicketAddress(const QString& typed);

// The inspection an order or report was made in: its type text, " (", its id, ") ", " - " and its
// start date; empty without an inspection (id 0 or below).
QString KontrolleText(int kontrollId, const QString& typeText, const QDate& start);

// The user's layout file of the grid, loaded when it exists (false when there is none, or no user
// or users folder yet), and stored.
bool LoadUserGridLayout(platform::DBGrid* grid);
void SaveUserGridLayout(const platform::DBGrid* grid);
