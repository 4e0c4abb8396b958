/*
 * Checks that platform::ProgramStyle, set as the application style, gives every horizontal tool
 * bar the same extension button icon and vertical bars a different one. Both icons must draw
 * exactly like the base style's pictures, and other standard icons must pass through unchanged.
 * The style in use before is restored by name at the end.
 */
#include "platform/ui/ProgramStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

QToolButton* extensionButton(const QToolBar& bar)
{
    // Finds the tool bar's overflow button by this object name; findChild returns null when there
    // is none.
    return bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
}

TEST(ProgramStyle, ToolBarsShareOneExtensionIconWithTheBaseStylesPicture)
{
    const QString before = QApplication::style()->name();
    // A second instance of the previous style, created by name, is the reference for the expected
    // pictures. The unique_ptr deletes it.
    const std::unique_ptr<QStyle> base(QStyleFactory::create(before));
    // QApplication takes ownership of the style it is given.
    QApplication::setStyle(new platform::ProgramStyle);
    {
        QToolBar first, second;
        QToolBar vertical;
        vertical.setOrientation(Qt::Vertical);
        ASSERT_NE(extensionButton(first), nullptr);
        ASSERT_NE(extensionButton(vertical), nullptr);
        // Equal cache keys mean the two bars share one icon, not merely icons with equal pictures.
        EXPECT_EQ(extensionButton(first)->icon().cacheKey(), extensionButton(second)->icon().cacheKey());
        EXPECT_NE(extensionButton(first)->icon().cacheKey(), extensionButton(vertical)->icon().cacheKey());
        for (auto [bar, kind] : {std::pair{&first, QStyle::SP_ToolBarHorizontalExtensionButton},
                                 std::pair{&vertical, QStyle::SP_ToolBarVerticalExtensionButton}}) {
            const QImage shown = extensionButton(*bar)->icon().pixmap(16, 16).toImage();
            EXPECT_FALSE(shown.isNull()) << kind;
            // The base style draws for the same bar and kind, so any widget-dependent drawing
            // matches too.
            EXPECT_EQ(shown, base->standardIcon(kind, nullptr, bar).pixmap(16, 16).toImage()) << kind;
        }
        // Other kinds still come from the base style as they are.
        EXPECT_EQ(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16).toImage(),
                  base->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16).toImage());
    }
    // Setting the style by name creates a new style, which replaces ProgramStyle.
    QApplication::setStyle(before);
}

}  // namespace
