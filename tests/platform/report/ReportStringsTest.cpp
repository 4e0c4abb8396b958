/*
 * Checks that every report resource string has an English text. With English loaded, the preview's
 * actions, its window title and the template load errors must come out in English.
 */
#include "TestPaths.h"
#include "ReportTesting.h"

#include "platform/report/ReportPreview.h"
#include "platform/report/ReportStrings.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/text/Translation.h"

#include <QAction>

using platform::Translation;

TEST(ReportStrings, EveryTextHasItsEnglishTranslation)
{
    testsupport::expectEnglishTexts(platform::report::reportResourceStrings());
}

TEST(ReportStrings, PreviewAndMessagesFollowTheLanguage)
{
    using namespace platform::report;
    // Loads the English texts from the lang folder of the source tree.
    ASSERT_TRUE(Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    PreparedReport report;
    report.pages.append(PreparedPage{});
    ReportPreview preview(report);
    EXPECT_EQ(preview.findChild<QAction*>("actionSavePdf")->text(), "Save as PDF");
    EXPECT_EQ(preview.windowTitle(), "Preview");
    ReportTemplate t;
    QString error;
    EXPECT_FALSE(reportTemplateFromXml(t, "<x/>", "a.lrf", &error));
    EXPECT_EQ(error, "The report template a.lrf is damaged (line 1, column 5): the file is not a report template");
    // Clears the loaded language so later tests see the default texts again.
    Translation::clear();
}
