// Linked into both programs the start-up bench launches (the program built from its own main.cpp,
// and the empty window): the loop ends at the first paint of the window named in
// KARVEX_BENCH_WINDOW, so the process lives from launch to its painted main window.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

class QuitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->isWindow()
            && widget->objectName() == QLatin1String(qgetenv("KARVEX_BENCH_WINDOW")))
            QCoreApplication::exit(0);
        return false;
    }
};

void install()
{
    qApp->installEventFilter(new QuitAfterFirstPaint);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
