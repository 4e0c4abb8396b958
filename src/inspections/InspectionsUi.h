#pragma once

#include "core/GridLook.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/DbError.h"
#include "platform/db/FilterExpression.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QString>

class RecordSnapshot;

namespace platform {
class DataSet;
class DBRichMemo;
}

// Small pieces the windows of the inspections library share.
namespace inspectionsui {

// Lets a line take the digits 0 to 9 only.
inline QValidator* digitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The right of the inspection commands: the inspection-edit right or a qualified expert.
inline bool hasKontrollenRight()
{
    return CurrentUser.raudite == 1 || CurrentUser.IsExpert;
}
// At an inspection command's entry: true with the right, otherwise the refusal and false.
inline bool requireKontrollenRight()
{
    return RequireRightOrExpert(&TUser::raudite);
}

// Layout files belong to a user: without one, or without the users folder, there is none.
inline bool loadUserLayout(platform::DBGrid* grid)
{
    return !AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0 && LoadGridLayout(grid);
}
inline void saveUserLayout(const platform::DBGrid* grid)
{
    if (!AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0)
        SaveGridLayout(grid);
}

// Centres a dialog on its opener's window.
inline void centreOnOpener(QDialog* dialog)
{
    if (QWidget* opener = dialog->parentWidget())
        dialog->move(opener->window()->geometry().center() - dialog->rect().center());
}

// A typed search of a list: the rows whose field contains the text (its "*" and "?" wildcards),
// all rows for an empty text; a pattern the filter cannot use is ignored.
inline void filterBySearchText(platform::DataSet& list, const QString& field, const QString& text)
{
    try {
        list.setFiltered(true);
        list.setFilter(text.isEmpty() ? QString() : field + QStringLiteral(" LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
    } catch (const platform::FilterError&) {
    }
}

// The busy cursor while it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Asks for an RTF file in the user's documents (proposing `proposedName`), writes the memo's text
// there and opens it with the desktop's word processor. A failed write is ignored; nothing is
// opened then.
void openRtfWithOffice(const platform::DBRichMemo& memo, const QString& proposedName);

// Keeps in `snapshot` the row `key` as the window's `list` shows it: its current row when that is
// the row, otherwise the row as stored now. False, after the message of a record changed
// elsewhere, when there is no such row any more.
bool takeShownRow(RecordSnapshot& snapshot, const platform::DataSet& list, const QString& keyField, int key);

}  // namespace inspectionsui
