#pragma once

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// Pictures for a look at a window, written only when KARVEX_SCREENSHOT_DIR names a folder.
inline QString screenshotFolder()
{
    return qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
}

inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        return;
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QDir().mkpath(folder);
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(folder + u'/' + name + QStringLiteral(".png"), "PNG")) << name.toStdString();
}

// The box a message request shows, with the icon of its kind, as a picture.
inline void saveMessageScreenshot(const platform::MessageRequest& request, const QString& name)
{
    if (screenshotFolder().isEmpty())
        return;
    const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Information,
                                       QMessageBox::Question};
    QMessageBox box(icons[int(request.kind)], request.title.isEmpty() ? QStringLiteral("Karvex-Tool") : request.title,
                    request.text, request.buttons == platform::MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                                                      : QMessageBox::StandardButtons(QMessageBox::Ok));
    box.setTextFormat(Qt::PlainText);
    box.show();
    saveScreenshot(box, name);
}

}  // namespace testsupport
