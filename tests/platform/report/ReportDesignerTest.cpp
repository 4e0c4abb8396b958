#include "ReportTesting.h"

#include "platform/report/ReportDesignCanvas.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPropertyPanel.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/ui/QtInteraction.h"
#include "support/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace reporttest;
using testsupport::ScriptedInteraction;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget* w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, (from + to) / 2);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// A template with a page header, master and detail data bands, on A4.
ReportTemplate designTemplate()
{
    ReportTemplate t;
    band(t, BandKind::PageHeader, 10, {text("Kopf", "[Unbekannt] Seite [#Page]", {0, 0, 60, 6})});
    band(t, BandKind::MasterData, 20, {text("Name", "[Name]", {10, 5, 40, 6})}).name = "Auftrag";
    band(t, BandKind::Detail1Data, 8, {text("Teil", "", {0, 0, 50, 6})});
    return t;
}

class ReportDesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.setTemplate(designTemplate(), dir.filePath("Auftrag.lrf"));
        engine.bindMaster(&orders);
        engine.bindDetail(1, &parts);
        engine.setVariable("Standort", "Köln");
        engine.setDesignerFolder(dir.path());
    }

    QTemporaryDir dir;
    ScriptedInteraction script;
    MemoryDataSource orders = numberedRows("ZQuery_Mandate", 3);
    MemoryDataSource parts = numberedRows("ZQuery_MandatePartList", 2);
    platform::report::ReportEngine engine;
};

}  // namespace

TEST_F(ReportDesignerTest, ShowsTheBandsAsStripsInPrintOrder)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    const QRect header = canvas->bandArea(BandKind::PageHeader);
    const QRect master = canvas->bandArea(BandKind::MasterData);
    const QRect detail = canvas->bandArea(BandKind::Detail1Data);
    EXPECT_LT(header.bottom(), master.top());
    EXPECT_LT(master.bottom(), detail.top());
    EXPECT_NEAR(master.height(), 20 * d, 1.0);
    EXPECT_NEAR(canvas->width(), 210 * d, 3.0);
    // The object sits at its place: 10 mm margin + 10 mm, 5 mm into the band.
    const QRect name = canvas->objectArea(BandKind::MasterData, 0);
    EXPECT_NEAR(name.left(), 20 * d, 1.5);
    EXPECT_NEAR(name.top(), master.top() + 5 * d, 1.5);
    EXPECT_TRUE(designer.windowTitle().startsWith("Formular Designer - Auftrag.lrf"));
}

TEST_F(ReportDesignerTest, AddsMovesAndResizesObjectsWithTheMouse)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    Band& master = *designer.reportTemplate().band(BandKind::MasterData);
    const QRect area = canvas->bandArea(BandKind::MasterData);

    // Add a text with the tool: it lands where clicked, on the 0.5 mm grid.
    designer.findChild<QAction*>("actionAddText")->setChecked(true);
    mouse(canvas, QEvent::MouseButtonPress, QPointF(10 * d + 100.3 * d, area.top() + 2.2 * d));
    mouse(canvas, QEvent::MouseButtonRelease, QPointF(10 * d + 100.3 * d, area.top() + 2.2 * d));
    ASSERT_EQ(master.objects.size(), 2);
    const ReportObject& added = master.objects[1];
    EXPECT_EQ(added.type, ObjectType::Text);
    EXPECT_EQ(added.name, "Text1");
    EXPECT_NEAR(added.rect.x(), 100.5, 0.01);
    EXPECT_NEAR(added.rect.y(), 2.0, 0.01);
    EXPECT_EQ(canvas->selectedObject(), 1);
    EXPECT_FALSE(canvas->insertTool()) << "the tool is used once";
    EXPECT_TRUE(designer.isModified());
    EXPECT_TRUE(designer.windowTitle().endsWith(" *"));

    // Move the first object by 15 mm right and 3 mm down.
    const QRect name = canvas->objectArea(BandKind::MasterData, 0);
    drag(canvas, name.center(), name.center() + QPointF(15 * d, 3 * d));
    EXPECT_NEAR(master.objects[0].rect.x(), 25.0, 0.01);
    EXPECT_NEAR(master.objects[0].rect.y(), 8.0, 0.01);
    EXPECT_NEAR(master.objects[0].rect.width(), 40.0, 0.01);
    // Moving never leaves the band.
    const QRect moved = canvas->objectArea(BandKind::MasterData, 0);
    drag(canvas, moved.center(), moved.center() + QPointF(0, 100 * d));
    EXPECT_NEAR(master.objects[0].rect.bottom(), 20.0, 0.01);

    // Resize at the bottom-right handle.
    const QRect selected = canvas->objectArea(BandKind::MasterData, 0);
    drag(canvas, QPointF(selected.right() + 0.5, selected.bottom() + 0.5),
         QPointF(selected.right() + 10 * d, selected.bottom() - 2 * d));
    EXPECT_NEAR(master.objects[0].rect.width(), 50.0, 0.6);
    EXPECT_NEAR(master.objects[0].rect.height(), 4.0, 0.6);

    // The band's lower edge changes its height.
    const QRect band = canvas->bandArea(BandKind::MasterData);
    drag(canvas, QPointF(5, band.bottom() + 1), QPointF(5, band.bottom() + 1 + 10 * d));
    EXPECT_NEAR(master.height, 30.0, 0.6);
    EXPECT_EQ(canvas->selectedBand(), BandKind::MasterData);
    EXPECT_EQ(canvas->selectedObject(), -1);

    // Delete removes the selected object, then the band itself.
    canvas->select(BandKind::MasterData, 1);
    designer.findChild<QAction*>("actionDelete")->trigger();
    EXPECT_EQ(master.objects.size(), 1);
    designer.findChild<QAction*>("actionDelete")->trigger();
    EXPECT_EQ(designer.reportTemplate().band(BandKind::MasterData), nullptr);
}

TEST_F(ReportDesignerTest, PropertyPanelEditsObjectsBandsAndPage)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    ReportTemplate& t = designer.reportTemplate();
    canvas->select(BandKind::MasterData, 0);
    ReportPropertyPanel* panel = designer.properties();
    panel->findChild<QDoubleSpinBox*>("propX")->setValue(33);
    panel->findChild<QCheckBox*>("propBold")->setChecked(true);
    panel->findChild<QCheckBox*>("propFrameBottom")->setChecked(true);
    panel->findChild<QPlainTextEdit*>("propText")->setPlainText("Nr. [Nr]");
    const ReportObject& o = t.band(BandKind::MasterData)->objects[0];
    EXPECT_DOUBLE_EQ(o.rect.x(), 33);
    EXPECT_DOUBLE_EQ(o.rect.width(), 40) << "moving keeps the size";
    EXPECT_TRUE(o.style.bold);
    EXPECT_EQ(o.frameSides, FrameBottom);
    EXPECT_EQ(o.text, "Nr. [Nr]");

    canvas->select(BandKind::PageHeader, -1);
    panel->findChild<QDoubleSpinBox*>("propBandHeight")->setValue(14);
    panel->findChild<QCheckBox*>("propBandCanGrow")->setChecked(true);
    EXPECT_DOUBLE_EQ(t.band(BandKind::PageHeader)->height, 14);
    EXPECT_TRUE(t.band(BandKind::PageHeader)->canGrow);
    EXPECT_EQ(panel->findChild<QCheckBox*>("propBandEveryPage"), nullptr) << "only headers repeat";
    EXPECT_NEAR(canvas->bandArea(BandKind::PageHeader).height(), 14 * canvas->dotsPerMm(), 1.0);

    canvas->select(std::nullopt);
    panel->findChild<QCheckBox*>("propLandscape")->setChecked(true);
    panel->findChild<QDoubleSpinBox*>("propMarginLeft")->setValue(25);
    EXPECT_TRUE(t.page.landscape);
    EXPECT_DOUBLE_EQ(t.page.margins.left(), 25);
    EXPECT_NEAR(canvas->width(), 297 * canvas->dotsPerMm(), 3.0);

    // Adding a band from the menu keeps the panel on live data.
    designer.addBand(BandKind::MasterHeader);
    ASSERT_NE(t.band(BandKind::MasterHeader), nullptr);
    panel->findChild<QCheckBox*>("propBandEveryPage")->setChecked(false);
    EXPECT_FALSE(t.band(BandKind::MasterHeader)->printOnEveryPage);
}

TEST_F(ReportDesignerTest, OffersFieldsAndVariablesForInsertion)
{
    ReportDesigner designer(engine);
    QTreeWidget* tree = designer.fieldTree();
    ASSERT_NE(findItem(tree, "Hauptdaten: ZQuery_Mandate"), nullptr);
    ASSERT_NE(findItem(tree, "Detaildaten 1: ZQuery_MandatePartList"), nullptr);
    ASSERT_NE(findItem(tree, "Detaildaten 2: (nicht verbunden)"), nullptr);
    ASSERT_NE(findItem(tree, "Standort"), nullptr);

    auto field = [&](const char* group, const char* name) {
        QTreeWidgetItem* g = findItem(tree, QString::fromUtf8(group));
        for (int i = 0; g && i < g->childCount(); ++i)
            if (g->child(i)->text(0) == QLatin1String(name))
                return g->child(i);
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    // In a detail band: its own fields plain, the master's with the master band's name.
    designer.canvas()->select(BandKind::Detail1Data, 0);
    auto* edit = designer.properties()->findChild<QPlainTextEdit*>("propText");
    ASSERT_TRUE(designer.insertField(field("Detaildaten 1: ZQuery_MandatePartList", "Name")));
    ASSERT_TRUE(designer.insertField(field("Hauptdaten: ZQuery_Mandate", "Nr")));
    ASSERT_TRUE(designer.insertField(findItem(tree, "Standort")));
    ASSERT_TRUE(designer.insertField(findItem(tree, "[#Pages]  Seitenzahl gesamt")));
    EXPECT_EQ(edit->toPlainText(), "[Name][Auftrag.Nr][Standort][#Pages]");
    EXPECT_EQ(designer.reportTemplate().band(BandKind::Detail1Data)->objects[0].text, edit->toPlainText());

    // In the page header the master's fields need no name.
    designer.canvas()->select(BandKind::PageHeader, 0);
    edit = designer.properties()->findChild<QPlainTextEdit*>("propText");
    edit->clear();
    ASSERT_TRUE(designer.insertField(field("Hauptdaten: ZQuery_Mandate", "Nr")));
    EXPECT_EQ(edit->toPlainText(), "[Nr]");
    // Nothing to insert into without a text object.
    designer.canvas()->select(BandKind::PageHeader, -1);
    EXPECT_FALSE(designer.insertField(findItem(tree, "Standort")));
    EXPECT_FALSE(designer.insertField(findItem(tree, "Variablen")));
}

TEST_F(ReportDesignerTest, OpensAndSavesInTheGivenFolderAndHandsTheTemplateBack)
{
    const QString fixture = QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/report/data/minimal.lrf");
    const QString saved = dir.filePath("Neu");
    ReportDesigner designer(engine);
    script.expectOpenFile(fixture).expectSaveFile(saved);
    designer.findChild<QAction*>("actionOpen")->trigger();
    EXPECT_EQ(designer.fileName(), fixture);
    EXPECT_EQ(designer.reportTemplate().bands().size(), 1);
    EXPECT_FALSE(designer.isModified());
    designer.findChild<QAction*>("actionSaveAs")->trigger();
    EXPECT_EQ(script.calls()[0].file.startFolder, dir.path());
    EXPECT_EQ(platform::qtFileFilter(script.calls()[0].file.filter), "Formular Dateien (*.lrf)")
        << "the pattern stands once in the dialog";
    EXPECT_EQ(script.calls()[1].file.startFolder, dir.path());
    EXPECT_EQ(designer.fileName(), saved + ".lrf");
    EXPECT_TRUE(QFile::exists(saved + ".lrf"));
    EXPECT_EQ(engine.fileName(), saved + ".lrf");
    EXPECT_EQ(engine.reportTemplate().bands().size(), 1) << "the engine prints what was saved";

    // A broken file is refused with its line and column; the template in hand stays.
    const QString broken = dir.filePath("kaputt.lrf");
    testsupport::writeFile(broken, "<karvex-report version=\"1\">\n<band kind=\"x\"/>");
    script.expectOpenFile(broken).expectMessageContaining("(Zeile 2, Spalte");
    designer.findChild<QAction*>("actionOpen")->trigger();
    EXPECT_EQ(designer.fileName(), saved + ".lrf");
}

TEST_F(ReportDesignerTest, ClosingWithChangesAsksAndPreviewUsesTheCurrentData)
{
    {
        ReportDesigner designer(engine);
        designer.reportTemplate().band(BandKind::MasterData)->objects[0].text = "[Nr]: [Name] in [Standort]";
        designer.canvas()->select(BandKind::MasterData, 0);
        designer.findChild<QDoubleSpinBox*>("propW")->setValue(60);  // a change through the panel
        int pages = 0;
        QStringList rows;
        script.expectDialog(
            [&](QDialog& dialog) {
                auto& preview = static_cast<ReportPreview&>(dialog);
                pages = preview.report().pageCount();
                rows = preview.report().pages[0].texts(BandKind::MasterData);
            },
            "ReportPreview");
        designer.findChild<QAction*>("actionPreview")->trigger();
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(rows, (QStringList{"1: Zeile 1 in Köln", "2: Zeile 2 in Köln", "3: Zeile 3 in Köln"}));

        // Cancel keeps the window open; Yes saves to the template's file and closes.
        designer.show();
        script.expectMessage("Die Änderungen an der Vorlage speichern?", platform::Answer::Cancel);
        designer.findChild<QAction*>("actionClose")->trigger();
        EXPECT_TRUE(designer.isVisible());
        script.expectMessage("Die Änderungen an der Vorlage speichern?", platform::Answer::Yes);
        designer.findChild<QAction*>("actionClose")->trigger();
        EXPECT_FALSE(designer.isVisible());
    }
    ReportTemplate written;
    ASSERT_TRUE(loadReportTemplate(written, dir.filePath("Auftrag.lrf"), nullptr));
    EXPECT_EQ(written.band(BandKind::MasterData)->objects[0].text, "[Nr]: [Name] in [Standort]");
    EXPECT_DOUBLE_EQ(written.band(BandKind::MasterData)->objects[0].rect.width(), 60);

    // The engine opens the designer through the interaction too.
    script.expectDialog(QDialog::Rejected, "ReportDesigner");
    engine.design();
}

TEST_F(ReportDesignerTest, AnEditorLeftOpenDoesNotWriteIntoAnotherObject)
{
    ReportDesigner designer(engine);
    Band& master = *designer.reportTemplate().band(BandKind::MasterData);
    master.objects.append(text("Zweites", "x", {50, 0, 10, 5}));
    designer.canvas()->relayout();
    designer.canvas()->select(BandKind::MasterData, 0);
    designer.show();
    designer.activateWindow();
    QApplication::processEvents();
    auto* name = designer.properties()->findChild<QLineEdit*>("propName");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(name->hasFocus());
    name->setText("Getippt");
    // Deleting from the tool bar while the name is still being edited.
    designer.findChild<QAction*>("actionDelete")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(master.objects.size(), 1);
    EXPECT_EQ(master.objects[0].name, "Zweites");
    designer.hide();
}
