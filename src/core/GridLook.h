#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>
#include <QPixmap>

class QListWidget;

// How the lists of every subsystem look: the configured grid colours and the risk groups'
// colours and pictures.

// The grid colours of the settings (keys Zeile1, Zeile2 and Auswahl of section Datengitter);
// a colour text that cannot be read leaves the palette's colour.
platform::GridColors ConfiguredGridColors();

// Paints the entries of a list box in the configured grid colours by entry number (from 0: even
// entries take the first colour), selected entries in the selection colour; on a dark palette
// the settings' default colours give way to the palette's. An entry's note (ListRowNoteRole)
// stands in a column of its own after the widest entry, in a fainter colour.
void ColorListRows(QListWidget* list);
constexpr int ListRowNoteRole = Qt::UserRole + 100;

// The colours of a field that shows a risk group; invalid ones are the control's own.
struct RiskColors {
    QColor background;
    QColor text;
};
RiskColors RiskGroupColors(int risiko);

// The risk group's picture of a grid's risk column: a dot of `size` pixels on the group's colour.
QPixmap RiskPicture(int risiko, int size = 14);
