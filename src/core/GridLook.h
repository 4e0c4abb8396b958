#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>
#include <QPixmap>

// How the lists of every subsystem look: the configured grid colours and the risk groups'
// colours and pictures.

// The grid colours of the settings (keys Zeile1, Zeile2 and Auswahl of section Datengitter);
// a colour text that cannot be read leaves the palette's colour.
platform::GridColors ConfiguredGridColors();

// The colours of a field that shows a risk group; an invalid background is the control's own.
struct RiskColors {
    QColor background;
    QColor text;
};
RiskColors RiskGroupColors(int risiko);

// The risk group's picture of a grid's risk column: a dot of `size` pixels on the group's colour.
QPixmap RiskPicture(int risiko, int size = 14);
