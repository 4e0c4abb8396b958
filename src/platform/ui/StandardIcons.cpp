#include "platform/ui/StandardIcons.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Legibility.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPointer>

namespace platform {

namespace {

// The file names of the pictures Qt's styles ship for the kinds they would first look up in the
// desktop's icon theme (the dialog buttons and the arrows).
QString builtInPictures(QStyle::StandardPixmap kind)
{
    switch (kind) {
    case QStyle::SP_DialogOkButton: return QStringLiteral("standardbutton-ok");
    case QStyle::SP_DialogCancelButton: return QStringLiteral("standardbutton-cancel");
    case QStyle::SP_DialogHelpButton: return QStringLiteral("standardbutton-help");
    case QStyle::SP_DialogOpenButton: return QStringLiteral("standardbutton-open");
    case QStyle::SP_DialogSaveButton: return QStringLiteral("standardbutton-save");
    case QStyle::SP_DialogCloseButton: return QStringLiteral("standardbutton-close");
    case QStyle::SP_DialogApplyButton: return QStringLiteral("standardbutton-apply");
    case QStyle::SP_DialogYesButton: return QStringLiteral("standardbutton-yes");
    case QStyle::SP_DialogNoButton: return QStringLiteral("standardbutton-no");
    case QStyle::SP_ArrowLeft: return QStringLiteral("left");
    case QStyle::SP_ArrowRight: return QStringLiteral("right");
    case QStyle::SP_ArrowUp: return QStringLiteral("up");
    case QStyle::SP_ArrowDown: return QStringLiteral("down");
    default: return {};
    }
}

// Those pictures straight from Qt's files: the theme search costs a window that shows one more
// than the rest of its first paint, and finds nothing where no desktop theme is set. Null when
// the kind has no such files in this Qt.
QIcon builtInIcon(QStyle::StandardPixmap kind)
{
    const QString name = builtInPictures(kind);
    QIcon icon;
    if (name.isEmpty())
        return icon;
    for (int size : {16, 32, 128}) {
        const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

// The message kinds' pictures the style draws itself, where its icon would take the theme's.
bool isMessageKind(QStyle::StandardPixmap kind)
{
    return kind == QStyle::SP_MessageBoxInformation || kind == QStyle::SP_MessageBoxWarning
        || kind == QStyle::SP_MessageBoxCritical || kind == QStyle::SP_MessageBoxQuestion;
}

}  // namespace

QIcon standardIcon(QStyle::StandardPixmap kind)
{
    // Kept per style, so a new application style (tests make several) gets its own icons.
    static QPointer<QStyle> owner;
    static QHash<int, QIcon> icons;
    QStyle* style = QApplication::style();
    if (owner != style) {
        icons.clear();
        owner = style;
    }
    auto it = icons.find(int(kind));
    if (it == icons.end()) {
        // Its pictures are decoded when it is first painted: most buttons sit on hidden pages. A
        // style replaced by then leaves the pictures to the application's style of that moment.
        QPointer<QStyle> from(style);
        it = icons.insert(int(kind), deferredIcon([from, kind] {
            if (QIcon builtIn = builtInIcon(kind); !builtIn.isNull())
                return legibleIcon(builtIn);
            QStyle* painter = from ? from.data() : QApplication::style();
            if (painter && isMessageKind(kind))
                return legibleIcon(QIcon(painter->standardPixmap(kind)));
            return painter ? legibleIcon(painter->standardIcon(kind)) : QIcon();
        }));
    }
    return *it;
}

}  // namespace platform
