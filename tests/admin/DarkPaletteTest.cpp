/*
 * Checks that texts stay readable against what is behind them on a dark palette. The first test
 * builds a small window whose labels, line edit and tree items get their colours from a style
 * sheet, a palette or an item foreground, and compares illegibleTexts' report with four expected
 * lines. The fixture's illegibleIn runs that check on every page of a window through onEveryPage
 * and joins the findings, while picture saves a PNG when a folder is configured. The second test
 * starts the whole program in German with one installation and walks a list of child windows,
 * optionally bringing each into a state first, and expects an empty report for each.
 */
#include "WholeProgramFixture.h"

#include "admin/AccountSetting.h"
#include "admin/AppOptionen.h"
#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/Module.h"
#include "admin/SQLViewer.h"
#include "admin/Schulung.h"
#include "admin/ShowQuery.h"
#include "admin/UserManager.h"
#include "admin/prg_updates.h"
#include "core/AccountApply.h"
#include "core/DBConnect.h"
#include "core/Hooks.h"
#include "core/Login.h"
#include "core/SEH_RTFReader.h"
#include "core/about.h"
#include "core/karvex_mainsys_config.h"
#include "documents/DruckenDialog.h"
#include "documents/EditMailAdressen.h"
#include "documents/EditMailTemplate.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"
#include "documents/Module.h"
#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/Kontrolle.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "support/ClippedTexts.h"
#include "support/KeysAndIcons.h"
#include "support/TextContrast.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testsupport::ScriptedInteraction;

namespace {

// The check on a small window on the dark palette with one text of each kind that cannot be read
// beside the same done right.
TEST(DarkPaletteCheck, FindsTextsThatDoNotStandOutFromWhatIsBehindThem)
{
    // The palette object stays alive for the whole test body, so every widget below is drawn under
    // it.
    const testsupport::DarkPalette dark;
    QWidget window;
    window.setObjectName(QStringLiteral("Fixture"));
    auto* column = new QVBoxLayout(&window);
    // add names the widget and appends it to the column. Returning the widget lets the caller
    // chain a style sheet or keep a pointer.
    const auto add = [column](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        column->addWidget(w);
        return w;
    };
    // The plain label and the white-on-green label are absent from the expected report, while the
    // black and navy ones are listed.
    add(new QLabel(QStringLiteral("Palette")), "plain");
    add(new QLabel(QStringLiteral("Schwarz")), "black")->setStyleSheet(QStringLiteral("color: #000000"));
    add(new QLabel(QStringLiteral("Marine")), "navy")->setStyleSheet(QStringLiteral("color: navy"));
    add(new QLabel(QStringLiteral("Bereit")), "onGreen")->setStyleSheet(QStringLiteral("color: white; background: green"));
    QWidget* grey = add(new QLabel(QStringLiteral("Gesperrt")), "disabled");
    grey->setStyleSheet(QStringLiteral("color: #404040"));
    // Disabled with a dark grey text, this label is still not reported.
    grey->setEnabled(false);
    // Black text, but with no text there is nothing to report.
    add(new QLabel(QString()), "empty")->setStyleSheet(QStringLiteral("color: #000000"));
    auto* field = static_cast<QLineEdit*>(add(new QLineEdit(QStringLiteral("Wert")), "field"));
    QPalette fieldColours = field->palette();
    // The field's text colour comes from its palette rather than a style sheet and is still
    // caught, with the field's own background in the report.
    fieldColours.setColor(QPalette::Text, QColor(0, 0, 128));
    field->setPalette(fieldColours);
    auto* tree = static_cast<QTreeWidget*>(add(new QTreeWidget, "tree"));
    // Of the two item colours, only the blue one appears in the report.
    for (const auto& [text, colour] : {std::pair{"Blau", QColor(Qt::blue)}, std::pair{"Hell", QColor(Qt::cyan)}})
        (new QTreeWidgetItem(tree, {QLatin1String(text)}))->setForeground(0, colour);
    window.show();
    settle();
    // Each line reads window name, widget name, quoted text, text colour on background colour and
    // a figure in brackets. Tree items are named "tree item" with their own text.
    EXPECT_EQ(testsupport::illegibleTexts(window).join(u'\n').toStdString(),
              "Fixture: black \"Schwarz\" #000000 on #353535 (1.7)\n"
              "Fixture: navy \"Marine\" #000080 on #353535 (1.3)\n"
              "Fixture: field \"Wert\" #000080 on #232323 (1.0)\n"
              "Fixture: tree item \"Blau\" #0000ff on #232323 (1.8)");
}

// Every window of the program on a dark palette, in the states that colour their texts: each
// visible text stands out from what is behind it.
class DarkPalette : public WholeProgramFixture {
protected:
    void picture(QWidget& window, const QString& name)
    {
        // When the variable is unset or empty, no picture is written.
        const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + u'/' + name + QStringLiteral(".png"), "PNG");
    }

    std::string illegibleIn(QWidget& window)
    {
        // An empty string means no page of the window had an unreadable text.
        return testsupport::onEveryPage(window, [](QWidget& shown) { return testsupport::illegibleTexts(shown); }).join(u'\n').toStdString();
    }
};

TEST_F(DarkPalette, EveryWindowsTextsStandOutFromWhatIsBehindThem)
{
    const testsupport::DarkPalette dark;
    addChefWithEveryRight();
    // One installation at the test site, so the damage report has "Halle 1" to choose.
    db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, gapbay, incbay, bins, highlevel) values (%1, 'Halle 1', 2, 10, 3, 4)")
                 .arg(site));
    // LAST_INSERT_ID() ties the row to the installation inserted just before, so the two
    // statements must keep this order on the same connection.
    db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay) values (LAST_INSERT_ID(), 1, 0, 30)"));
    ScriptedInteraction ui;
    startWholeProgram(ui, QStringLiteral("de"));
    // The main window is checked first, on every one of its pages.
    EXPECT_EQ(illegibleIn(*form), std::string()) << "main window";
    // Two bins chosen and no further group, so the count stands alone; a ticket, so its label is a link.
    const auto chooseBins = [](QWidget& w) {
        // The cast holds only because this lambda is paired with TInBoxForm in the table below.
        auto& f = static_cast<TInBoxForm&>(w);
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(QStringLiteral("Halle 1")));
        f.ComboBox_Level->setCurrentIndex(f.ComboBox_Level->findText(QStringLiteral("B")));
        for (int i = 0; i < 2; ++i) {
            f.ListBox_Bins->item(i)->setSelected(true);
            // Each of the first two bins is both selected and made current with Select, so the
            // earlier selection is kept.
            f.ListBox_Bins->setCurrentItem(f.ListBox_Bins->item(i), QItemSelectionModel::Select);
        }
        // The button's handler is called directly. The assertion stops the check when the count
        // label did not appear.
        f.SpeedButton3Click();
        ASSERT_TRUE(f.Label_BinCount->isVisible());
        f.Edit_Ticket->setText(QStringLiteral("4711"));
    };
    const auto external = [](QWidget& w) {
        auto& f = static_cast<TKontrolleForm&>(w);
        // The external inspection type is chosen. The assertion confirms that the firm label is
        // shown before the colours are checked.
        f.ComboBox_Typ->setCurrentIndex(KontrollCodes::External);
        ASSERT_TRUE(f.Label_FirmaData->isVisible());
    };
    using Make = std::function<QWidget*(QWidget*)>;
    using Prepare = std::function<void(QWidget&)>;
    // The name is used for the trace and for the picture's file name. An empty Prepare leaves the
    // window as it opens.
    const std::tuple<const char*, Make, Prepare> windows[] = {
        {"about", [](QWidget* p) { return new TAboutForm(p); }, {}},
        {"quickstart", [](QWidget* p) { return new TSEH_RTFReaderForm(p); }, {}},
        {"accountapply", [](QWidget* p) { return new TAccountApplyForm(p); }, {}},
        {"dbconnect", [](QWidget* p) { return new TDBConnectForm(p); }, {}},
        {"account", [](QWidget* p) { return new TAccountSettingForm(p); }, {}},
        {"options", [](QWidget* p) { return new TAppOptionenForm(p); }, {}},
        {"locationedit", [](QWidget* p) { return new TLocationEditForm(p); }, {}},
        {"locations", [](QWidget* p) { return new TLocationsForm(p); }, {}},
        {"sqlviewer", [](QWidget* p) { return new TSQLViewerForm(p); }, {}},
        {"training", [](QWidget* p) { return new TSchulungForm(p); }, {}},
        {"showquery", [](QWidget* p) { return new TShowQueryForm(p); }, {}},
        {"usermanager", [](QWidget* p) { return new TUserManagerForm(p); }, {}},
        {"updates", [](QWidget* p) { return new TUpdatesForm(p); }, {}},
        {"print", [](QWidget* p) { return new TDruckenDialogForm(p); }, {}},
        {"mailaddresses", [](QWidget* p) { return new TEditMailAdressenForm(p); }, {}},
        {"mailtemplate", [](QWidget* p) { return new TEditMailTemplateForm(p); }, {}},
        {"templatemanager", [](QWidget* p) { return new TFormularManagerForm(p); }, {}},
        {"mailtemplates", [](QWidget* p) { return new TMailTemplatesForm(p); }, {}},
        {"installation", [](QWidget* p) { return new TAnlagenForm(p); }, {}},
        {"installationpicker", [](QWidget* p) { return new TAnlagenListForm(p); }, {}},
        {"staffpicker", [](QWidget* p) { return new TExpertsListForm(p); }, {}},
        {"inspectionclosing", [](QWidget* p) { return new TKontrollClosedForm(p); }, {}},
        {"inspection", [](QWidget* p) { return new TKontrolleForm(p); }, external},
        {"damagereport", [](QWidget* p) { return new TInBoxForm(p); }, chooseBins},
        {"supplier", [](QWidget* p) { return new TLieferantEditForm(p); }, {}},
        {"suppliers", [](QWidget* p) { return new TLieferantenListForm(p); }, {}},
        {"partgroups", [](QWidget* p) { return new TPartGroupListForm(p); }, {}},
        {"stock", [](QWidget* p) { return new TTeileBestandForm(p); }, {}},
        {"part", [](QWidget* p) { return new TTeileEditForm(p); }, {}},
        {"parts", [](QWidget* p) { return new TTeileListForm(p); }, {}},
    };
    for (const auto& [name, make, prepare] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make(form.get()));
        window->show();
        // The window settles once after showing and again after prepare, so changes made by
        // prepare are drawn before the check.
        settle();
        if (prepare)
            prepare(*window);
        settle();
        EXPECT_EQ(illegibleIn(*window), std::string());
        // The file name gets a "dark_" prefix, so "inspection" is saved as dark_inspection.png.
        picture(*window, QStringLiteral("dark_") + QLatin1String(name));
        window->hide();
    }
}

}  // namespace
