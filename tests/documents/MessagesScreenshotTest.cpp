/*
 * Takes pictures of two messages from the print dialog. Before each test the fixture seeds rows,
 * opens the lists and writes the one-page template "Meldung". Each test binds that template with
 * its own publication flag and drives the dialog through showDialog with a script that picks the
 * first group. RealOpener passes each open request to the scripted seam, which records it, and to
 * the platform's Qt opener, whose answer it returns. Messages the scripted interaction gathered
 * are saved as pictures once the dialog has closed.
 */
#include "DocumentsFixture.h"

#include "platform/ui/QtInteraction.h"

#include "support/ScopedOpener.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using testsupport::ScriptedInteraction;

namespace {

// One master data band 10 high with a single text object 190 wide and 8 high at its top left, so
// the object fits inside its band.
platform::report::ReportTemplate onePage()
{
    platform::report::ReportTemplate t;
    platform::report::Band& row = t.addBand(platform::report::BandKind::MasterData);
    row.height = 10;
    platform::report::ReportObject text;
    text.name = "Zeile";
    text.text = "Meldung [ibid]";
    text.rect = {0, 0, 190, 8};
    row.objects = {text};
    return t;
}

// The scripted seam with the real desktop opener behind it.
class RealOpener : public ScriptedInteraction {
public:
    bool openDocument(const QString& pathOrUrl) override
    {
        // The base call only records the request; its result is dropped, and the dialog sees the
        // real opener's answer.
        ScriptedInteraction::openDocument(pathOrUrl);
        return platform::QtInteraction().openDocument(pathOrUrl);
    }
};

}  // namespace

// Pictures of what the print dialog says: a PDF the desktop's opener cannot show, and a template
// a user without the designer right cannot see because it is not published.
class MessagesScreenshot : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        seedRows();
        openLists();
        writeTemplate("Meldung", onePage());
    }
    int firstReport() const { return db->scalar("select min(id) from inbox").toInt(); }
};

TEST_F(MessagesScreenshot, PdfTheOpenerCannotShow)
{
    // Bound published and as the default of its sub-kind, so the PDF button has a template to
    // export.
    bindTemplate(1000, 1010, "Meldung", 1, 1);
    const QString target = programDir_ + "Meldung.pdf";
    RealOpener ui;
    {
        // The opener lives only as long as the dialog, so it is undone before the file is checked
        // below.
        testsupport::ScopedOpener opener("exit 3");
        showDialog(ui, 1000, firstReport(), {}, [&](TDruckenDialogForm& f) {
            f.ComboBox_GroupName->setCurrentIndex(0);
            // Both expectations are queued before the click, since the save question and the note
            // come up inside it; the note must name the saved path.
            ui.expectSaveFile(target);
            ui.expectMessageContaining(target);
            f.BitBtn_PDF->click();
            testsupport::saveScreenshot(f, "pdf_print_dialog_after_export");
        });
    }
    // The file is written even though the opener cannot show it.
    EXPECT_TRUE(QFile::exists(target));
    for (const platform::MessageRequest& message : ui.messages())
        testsupport::saveMessageScreenshot(message, "pdf_saved_note");
}

TEST_F(MessagesScreenshot, TemplateBoundButNotPublished)
{
    CurrentUser.rfrmdsgn = 0;
    // Bound as the default but not published, which a user without rfrmdsgn cannot see.
    bindTemplate(1000, 1010, "Meldung", 0, 1);
    ScriptedInteraction ui;
    showDialog(ui, 1000, firstReport(), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        EXPECT_TRUE(f.Label_TemplateFileNotExist->text().contains("veröffentlicht"));
        testsupport::saveScreenshot(f, "print_template_not_published");
    });
}
