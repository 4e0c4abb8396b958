#pragma once

#include <QList>
#include <QString>

namespace platform {
class DBGrid;
}

// Per-user grid settings: the usersets rows, the column-layout files and the shared grid helpers.

// Stores the current user's row for the grid id (inserted the first time, updated after).
void SaveUserSet(int gridId, int idx, int src, int srt, int srto, int flt);

// The layout file of a grid for the current user and language:
// users folder, user id, "_", language, "_dbg", grid id, ".inc".
QString GridLayoutFile(int gridId);
// Loads the grid's layout file when it exists; false when there is none or it does not fit.
bool LoadGridLayout(platform::DBGrid* grid);
// Writes the grid's layout file (creating or replacing it).
bool SaveGridLayout(const platform::DBGrid* grid);

// Index of the first column bound to the field (exact, with case), -1 when none.
int GetGridColumnIndex(const QString& fieldName, const platform::DBGrid* grid);
int GetGridColumnIndexByColumns(const QString& fieldName, const platform::DBGrid* grid);

// The new column widths for the room a grid has: spread grows or shrinks every column alike
// (a column is not shrunk to 5 pixels or less), otherwise the last column takes it all.
QList<int> FittedColumnWidths(const QList<int>& widths, int room, bool columnLines, bool spread);
// Fits the grid's columns to its width.
void AutoSizeGridColumns(platform::DBGrid* grid, bool spread);
