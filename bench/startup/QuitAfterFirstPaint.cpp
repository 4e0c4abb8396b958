// Linked into both programs the start-up bench launches (the program built from its own main.cpp,
// and the empty window): at the first paint of the window named in KARVEX_BENCH_WINDOW the
// process prints the wall-clock time ("first-paint <microseconds since the epoch>") and its loop
// ends, so the bench reads the time to the first paint apart from the time to the exit. With
// KARVEX_BENCH_GRAB=<folder> the window is grabbed first, to <folder>/<window name>.png, for a look
// at what the first paint showed.

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->isWindow()
            && widget->objectName() == QLatin1String(qgetenv("KARVEX_BENCH_WINDOW")) && !m_painted) {
            m_painted = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("first-paint %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(stdout);
            const QString grabs = qEnvironmentVariable("KARVEX_BENCH_GRAB");
            if (grabs.isEmpty()) {
                QCoreApplication::exit(0);
            } else {
                // After this paint, in the state it painted.
                QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget), grabs] {
                    if (window)
                        window->grab().save(grabs + u'/' + window->objectName() + QStringLiteral(".png"));
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    bool m_painted = false;
};

void install()
{
    // The application owns it, so it ends with the application.
    qApp->installEventFilter(new QuitAfterFirstPaint(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
