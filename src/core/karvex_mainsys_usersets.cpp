/*
 * Keeps each user's grid settings: one usersets row per user and grid id, and one layout file per
 * user, language and grid. SaveUserSet checks whether the row exists, then updates or inserts it.
 * The layout functions build the file path from the current user and language. FittedColumnWidths
 * computes the widths that AutoSizeGridColumns applies to the grid's visible columns.
 */
#include "core/karvex_mainsys_usersets.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

void SaveUserSet(int gridId, int idx, int src, int srt, int srto, int flt)
{
    // The result of this existence check decides between update and insert, and the statement text
    // is cleared before the second statement is built.
    platform::Query userSet(&DataModul->ZConnection);
    userSet.sql().add(QStringLiteral("select us.users_id, us.dbg from usersets us"));
    userSet.sql().add(QStringLiteral("where us.users_id = :users_id and us.dbg = :dbg"));
    userSet.paramByName(QStringLiteral("users_id")).setAsInteger(CurrentUser.Id);
    userSet.paramByName(QStringLiteral("dbg")).setAsInteger(gridId);
    userSet.open();
    const bool exists = !userSet.isEmpty();
    userSet.close();
    userSet.sql().clear();
    if (exists) {
        userSet.sql().add(QStringLiteral("update usersets set"));
        userSet.sql().add(QStringLiteral("dbg = :dbg, idx = :idx,"));
        userSet.sql().add(QStringLiteral("src = :src, flt = :flt,"));
        userSet.sql().add(QStringLiteral("srt = :srt, srto = :srto"));
        userSet.sql().add(QStringLiteral("where users_id = :users_id and dbg = :dbg"));
    } else {
        userSet.sql().add(QStringLiteral("insert into usersets (users_id,dbg,idx,src,srt,srto,flt)"));
        userSet.sql().add(QStringLiteral("values"));
        userSet.sql().add(QStringLiteral("(:users_id, :dbg, :idx, :src, :srt, :srto, :flt)"));
    }
    // The parameters are set after the new statement text, whichever statement was built; the
    // update also rewrites dbg with its own value.
    userSet.paramByName(QStringLiteral("users_id")).setAsInteger(CurrentUser.Id);
    userSet.paramByName(QStringLiteral("dbg")).setAsInteger(gridId);
    userSet.paramByName(QStringLiteral("idx")).setAsInteger(idx);
    userSet.paramByName(QStringLiteral("src")).setAsInteger(src);
    userSet.paramByName(QStringLiteral("srt")).setAsInteger(srt);
    userSet.paramByName(QStringLiteral("srto")).setAsInteger(srto);
    userSet.paramByName(QStringLiteral("flt")).setAsInteger(flt);
    userSet.execSql();
    DataModul->Open_UserSets();
}

// For user 7, language "de" and grid 12 the name is UsersDir + "7_de_dbg12.inc"; UsersDir is
// joined as it stands, with no separator added.
QString GridLayoutFile(int gridId)
{
    return AppConfig.UsersDir + QString::number(CurrentUser.Id) + u'_' + AppConfig.Language + QStringLiteral("_dbg")
           + QString::number(gridId) + QStringLiteral(".inc");
}

// A missing file returns false without calling loadLayout; otherwise the grid's own load result is
// returned.
bool LoadGridLayout(platform::DBGrid* grid)
{
    const QString path = GridLayoutFile(grid->gridId());
    return QFile::exists(path) && grid->loadLayout(path);
}

// On failure a warning names the path in native separators before false is returned.
bool SaveGridLayout(const platform::DBGrid* grid)
{
    const QString path = GridLayoutFile(grid->gridId());
    if (grid->saveLayout(path))
        return true;
    platform::interaction().warning(rsgridlayoutnotsaved.text() + QStringLiteral(": ") + QDir::toNativeSeparators(path));
    return false;
}

int GetGridColumnIndex(const QString& fieldName, const platform::DBGrid* grid)
{
    return grid->columnIndexOfField(fieldName);
}

// Scans the grid's columns in order and returns the first exact match, or -1.
int GetGridColumnIndexByColumns(const QString& fieldName, const platform::DBGrid* grid)
{
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->gridColumn(i).fieldName == fieldName)
            return i;
    return -1;
}

// Widths [100, 50, 50] with column lines total 203. With room 250, d = 47 / 3 = 15: spread gives
// [115, 65, 65], otherwise the last becomes 95, and 2 pixels stay unused. With room 180 the excess
// 23 rounds up to d = 8: spread gives [92, 42, 42], otherwise the last becomes 26. A column that
// would drop to 5 or less keeps its width.
QList<int> FittedColumnWidths(const QList<int>& widths, int room, bool columnLines, bool spread)
{
    QList<int> out = widths;
    const int n = int(widths.size());
    if (n == 0)
        return out;
    int total = 0;
    for (int w : widths)
        total += w;
    if (columnLines)
        total += n;
    if (total < room) {
        const int d = (room - total) / n;
        if (spread)
            for (int& w : out)
                w += d;
        else
            out.last() += n * d;
    } else if (total > room) {
        const int d = (total - room) / n + ((total - room) % n ? 1 : 0);
        if (spread) {
            for (int& w : out)
                if (w - d > 5)
                    w -= d;
        } else if (out.last() - n * d > 5) {
            out.last() -= n * d;
        }
    }
    return out;
}

// Only visible columns take part, and their grid indexes are kept alongside so the fitted widths
// go back to the right columns.
void AutoSizeGridColumns(platform::DBGrid* grid, bool spread)
{
    QList<int> widths;
    QList<int> columns;
    for (int i = 0; i < grid->columnCount(); ++i)
        if (!grid->isColumnHidden(i)) {
            columns.append(i);
            widths.append(grid->columnWidth(i));
        }
    // The room leaves space for a vertical scroll bar, for the row header (one pixel more with
    // grid lines), and for the frame: 2 pixels without a frame shape, 4 with one.
    int room = grid->width() - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (!grid->verticalHeader()->isHidden())
        room -= grid->verticalHeader()->width() + (grid->showGrid() ? 1 : 0);
    room -= grid->frameShape() == QFrame::NoFrame ? 2 : 4;
    const QList<int> fitted = FittedColumnWidths(widths, room, grid->showGrid(), spread);
    for (int i = 0; i < columns.size(); ++i)
        if (fitted[i] != widths[i])
            grid->setGridColumnWidth(columns[i], fitted[i]);
}
