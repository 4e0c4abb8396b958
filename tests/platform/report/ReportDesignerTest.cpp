/*
 * Drives the report designer window through its canvas, property panel, field tree and actions.
 * Synthetic mouse events are used, and a scripted interaction answers the file dialogs, message
 * boxes and other dialogs. Before each test the fixture gives the engine a three-band A4 template,
 * master and detail data sources and a variable. Each designer is built on that engine, so saving
 * hands the template back to it. Geometry checks convert between template millimetres and canvas
 * pixels with dotsPerMm and allow about a pixel of rounding. Undo, the modified flag and the
 * window title are checked after the kinds of edit shown.
 */
#include "TestPaths.h"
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
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>
#include <QTreeWidget>

using namespace reporttest;
using testsupport::ScriptedInteraction;

namespace {

// Sends the event straight to the widget, so no window needs to be shown. The left button is
// reported held for press and move events and no button on release, which is how a drag appears to
// the canvas.
void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// A press and a release at the same spot, with no move between them.
void click(QWidget* w, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, pos, modifiers);
    mouse(w, QEvent::MouseButtonRelease, pos, modifiers);
}

// Fails the test when the named action is missing or disabled instead of doing nothing. ASSERT
// inside a void helper returns only from the helper, so the test itself goes on.
void trigger(QWidget& window, const char* action)
{
    QAction* a = window.findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

// The objects of a band as "name x,y wxh" for compact comparisons.
QStringList layoutOf(const Band* band)
{
    QStringList out;
    // A null band gives an empty list.
    for (const ReportObject& o : band ? band->objects : QList<ReportObject>())
        out.append(QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(o.name)
                       .arg(o.rect.x())
                       .arg(o.rect.y())
                       .arg(o.rect.width())
                       .arg(o.rect.height()));
    return out;
}

// The move to the midpoint gives the canvas an intermediate position before the end point, as a
// real drag does.
void drag(QWidget* w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, (from + to) / 2);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

// Searches the whole tree by exact text and returns the first match, or null when nothing matches.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// A template with a page header, master and detail data bands, on A4.
ReportTemplate designTemplate()
{
    ReportTemplate t;
    // The band heights are 10, 20 and 8 mm, and several tests depend on these numbers for
    // clamping.
    band(t, BandKind::PageHeader, 10, {text("Kopf", "[Unbekannt] Seite [#Page]", {0, 0, 60, 6})});
    // The name Auftrag on the master band is what the designer puts in front of master fields
    // inserted into a detail band.
    band(t, BandKind::MasterData, 20, {text("Name", "[Name]", {10, 5, 40, 6})}).name = "Auftrag";
    // An empty text, so the field insertions in the detail band can be compared exactly.
    band(t, BandKind::Detail1Data, 8, {text("Teil", "", {0, 0, 50, 6})});
    return t;
}

class ReportDesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file name appears in the window title and is where answering Yes on close saves. The
        // temporary folder is also the start folder expected for the designer's file dialogs.
        engine.setTemplate(designTemplate(), dir.filePath("Auftrag.lrf"));
        engine.bindMaster(&orders);
        engine.bindDetail(1, &parts);
        engine.setVariable("Standort", "Köln");
        engine.setDesignerFolder(dir.path());
    }

    QTemporaryDir dir;
    ScriptedInteraction script;
    // Three master rows and two detail rows. The source names show up in the field tree's group
    // headings.
    MemoryDataSource orders = numberedRows("ZQuery_Mandate", 3);
    MemoryDataSource parts = numberedRows("ZQuery_MandatePartList", 2);
    platform::report::ReportEngine engine;
};

}  // namespace

TEST_F(ReportDesignerTest, ShowsTheBandsAsStripsInPrintOrder)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    // Pixels per millimetre; every expected position below is a millimetre value times d.
    const double d = canvas->dotsPerMm();
    const QRect header = canvas->bandArea(BandKind::PageHeader);
    const QRect master = canvas->bandArea(BandKind::MasterData);
    const QRect detail = canvas->bandArea(BandKind::Detail1Data);
    EXPECT_LT(header.bottom(), master.top());
    EXPECT_LT(master.bottom(), detail.top());
    // The master band is 20 mm high, and 210 mm is the width of an A4 page.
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
    // Clicked 100.3 mm right of the 10 mm margin and 2.2 mm into the band. The 0.5 mm grid snaps
    // these to 100.5 and 2.0.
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
    // Name starts at 10,5, so a 15,3 mm drag gives 25,8 with its 40 mm width kept.
    drag(canvas, name.center(), name.center() + QPointF(15 * d, 3 * d));
    EXPECT_NEAR(master.objects[0].rect.x(), 25.0, 0.01);
    EXPECT_NEAR(master.objects[0].rect.y(), 8.0, 0.01);
    EXPECT_NEAR(master.objects[0].rect.width(), 40.0, 0.01);
    // Moving never leaves the band.
    const QRect moved = canvas->objectArea(BandKind::MasterData, 0);
    // 100 mm down would leave the 20 mm band, so the bottom stops at the band's height.
    drag(canvas, moved.center(), moved.center() + QPointF(0, 100 * d));
    EXPECT_NEAR(master.objects[0].rect.bottom(), 20.0, 0.01);

    // Resize at the bottom-right handle.
    const QRect selected = canvas->objectArea(BandKind::MasterData, 0);
    // Grabbing half a pixel past the bottom-right corner hits the resize handle. Going 10 mm right
    // and 2 mm up turns 40x6 into 50x4.
    drag(canvas, QPointF(selected.right() + 0.5, selected.bottom() + 0.5),
         QPointF(selected.right() + 10 * d, selected.bottom() - 2 * d));
    EXPECT_NEAR(master.objects[0].rect.width(), 50.0, 0.6);
    EXPECT_NEAR(master.objects[0].rect.height(), 4.0, 0.6);

    // The band's lower edge changes its height.
    const QRect band = canvas->bandArea(BandKind::MasterData);
    // A 10 mm drag starting just below the band's bottom edge grows the band from 20 to 30 mm. It
    // selects the band, not an object.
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
    // Each control writes into the selected object as soon as its value changes.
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

    // Index -1 selects the band itself, which switches the panel to band properties.
    canvas->select(BandKind::PageHeader, -1);
    panel->findChild<QDoubleSpinBox*>("propBandHeight")->setValue(14);
    panel->findChild<QCheckBox*>("propBandCanGrow")->setChecked(true);
    EXPECT_DOUBLE_EQ(t.band(BandKind::PageHeader)->height, 14);
    EXPECT_TRUE(t.band(BandKind::PageHeader)->canGrow);
    EXPECT_EQ(panel->findChild<QCheckBox*>("propBandEveryPage"), nullptr) << "only headers repeat";
    EXPECT_NEAR(canvas->bandArea(BandKind::PageHeader).height(), 14 * canvas->dotsPerMm(), 1.0);

    // No selection switches the panel to the page properties.
    canvas->select(std::nullopt);
    panel->findChild<QCheckBox*>("propLandscape")->setChecked(true);
    panel->findChild<QDoubleSpinBox*>("propMarginLeft")->setValue(25);
    EXPECT_TRUE(t.page.landscape);
    EXPECT_DOUBLE_EQ(t.page.margins.left(), 25);
    // Landscape A4 is 297 mm wide.
    EXPECT_NEAR(canvas->width(), 297 * canvas->dotsPerMm(), 3.0);

    // Adding a band from the menu keeps the panel on live data.
    designer.addBand(BandKind::MasterHeader);
    ASSERT_NE(t.band(BandKind::MasterHeader), nullptr);
    // The panel now shows the new header band, whose every-page box writes straight into the
    // template.
    panel->findChild<QCheckBox*>("propBandEveryPage")->setChecked(false);
    EXPECT_FALSE(t.band(BandKind::MasterHeader)->printOnEveryPage);
}

TEST_F(ReportDesignerTest, OffersFieldsAndVariablesForInsertion)
{
    ReportDesigner designer(engine);
    QTreeWidget* tree = designer.fieldTree();
    // Group headings join the slot name with the bound source, and an unbound slot is shown as not
    // connected.
    ASSERT_NE(findItem(tree, "Hauptdaten: ZQuery_Mandate"), nullptr);
    ASSERT_NE(findItem(tree, "Detaildaten 1: ZQuery_MandatePartList"), nullptr);
    ASSERT_NE(findItem(tree, "Detaildaten 2: (nicht verbunden)"), nullptr);
    ASSERT_NE(findItem(tree, "Standort"), nullptr);

    // Finds a field by name under one group heading, or returns null when either one is missing.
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
    // Each insertion lands in the selected text object's editor after the previous one, and the
    // template text follows the editor.
    ASSERT_TRUE(designer.insertField(field("Detaildaten 1: ZQuery_MandatePartList", "Name")));
    ASSERT_TRUE(designer.insertField(field("Hauptdaten: ZQuery_Mandate", "Nr")));
    ASSERT_TRUE(designer.insertField(findItem(tree, "Standort")));
    // System variable items carry a description after the bracketed token, and only the token is
    // inserted.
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
    // With only a band selected, insertion returns false. A group heading is refused as well.
    EXPECT_FALSE(designer.insertField(findItem(tree, "Standort")));
    EXPECT_FALSE(designer.insertField(findItem(tree, "Variablen")));
}

TEST_F(ReportDesignerTest, OpensAndSavesInTheGivenFolderAndHandsTheTemplateBack)
{
    const QString fixture = QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/report/data/minimal.lrf");
    const QString saved = dir.filePath("Neu");
    ReportDesigner designer(engine);
    // Answers for the next open dialog and the next save dialog are queued in order, and calls()
    // records what each dialog was asked.
    script.expectOpenFile(fixture).expectSaveFile(saved);
    designer.findChild<QAction*>("actionOpen")->trigger();
    EXPECT_EQ(designer.fileName(), fixture);
    EXPECT_EQ(designer.reportTemplate().bands().size(), 1);
    EXPECT_FALSE(designer.isModified());
    designer.findChild<QAction*>("actionSaveAs")->trigger();
    // Both dialogs start in the designer folder set in SetUp.
    EXPECT_EQ(script.calls()[0].file.startFolder, dir.path());
    EXPECT_EQ(platform::qtFileFilter(script.calls()[0].file.filter), "Formular Dateien (*.lrf)")
        << "the pattern stands once in the dialog";
    EXPECT_EQ(script.calls()[1].file.startFolder, dir.path());
    // .lrf is appended to a name given without an extension.
    EXPECT_EQ(designer.fileName(), saved + ".lrf");
    EXPECT_TRUE(QFile::exists(saved + ".lrf"));
    // Saving hands the file name and the saved template back to the engine.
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
        // The designer lives in this block, so it is destroyed before the file is read back below.
        ReportDesigner designer(engine);
        designer.reportTemplate().band(BandKind::MasterData)->objects[0].text = "[Nr]: [Name] in [Standort]";
        designer.canvas()->select(BandKind::MasterData, 0);
        designer.findChild<QDoubleSpinBox*>("propW")->setValue(60);  // a change through the panel
        int pages = 0;
        QStringList rows;
        // The preview dialog is inspected instead of shown. It must see the edited text filled
        // from the three master rows and the variable.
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
        // The first close is cancelled and the second answered Yes, so only the second one saves
        // and hides the window.
        script.expectMessage("Die Änderungen an der Vorlage speichern?", platform::Answer::Cancel);
        designer.findChild<QAction*>("actionClose")->trigger();
        EXPECT_TRUE(designer.isVisible());
        script.expectMessage("Die Änderungen an der Vorlage speichern?", platform::Answer::Yes);
        designer.findChild<QAction*>("actionClose")->trigger();
        EXPECT_FALSE(designer.isVisible());
    }
    ReportTemplate written;
    // The written file holds both the text set directly on the template and the width set through
    // the panel.
    ASSERT_TRUE(loadReportTemplate(written, dir.filePath("Auftrag.lrf"), nullptr));
    EXPECT_EQ(written.band(BandKind::MasterData)->objects[0].text, "[Nr]: [Name] in [Standort]");
    EXPECT_DOUBLE_EQ(written.band(BandKind::MasterData)->objects[0].rect.width(), 60);

    // The engine opens the designer through the interaction too.
    script.expectDialog(QDialog::Rejected, "ReportDesigner");
    engine.design();
}

// The stack clears its unsaved step as the window goes; the window's own state is gone by then.
TEST_F(ReportDesignerTest, ClosingWithoutSavingAfterAnotherTemplateWasOpenedWritesNothing)
{
    // The fixture is copied, so the test can check that the copy stays byte for byte the same.
    const QByteArray other = testsupport::readFile(QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/report/data/minimal.lrf"));
    testsupport::writeFile(dir.filePath("Andere.lrf"), other);
    {
        ReportDesigner designer(engine);
        designer.show();
        script.expectOpenFile(dir.filePath("Andere.lrf"));  // a name only the designer keeps, as a dialog's
        trigger(designer, "actionOpen");
        ASSERT_EQ(designer.fileName(), dir.filePath("Andere.lrf"));
        // The new band leaves an unsaved step on the undo stack.
        designer.addBand(BandKind::PageFooter);
        ASSERT_FALSE(designer.undoStack()->isClean());
        // Answering No must discard the step. Neither the opened file nor the engine's Auftrag.lrf
        // may be written, including when the stack is cleared during teardown.
        script.expectMessage("Die Änderungen an der Vorlage speichern?", platform::Answer::No);
        trigger(designer, "actionClose");
        EXPECT_FALSE(designer.isVisible());
    }
    EXPECT_EQ(testsupport::readFile(dir.filePath("Andere.lrf")), other);
    EXPECT_FALSE(QFile::exists(dir.filePath("Auftrag.lrf")));
}

TEST_F(ReportDesignerTest, AnEditorLeftOpenDoesNotWriteIntoAnotherObject)
{
    ReportDesigner designer(engine);
    Band& master = *designer.reportTemplate().band(BandKind::MasterData);
    master.objects.append(text("Zweites", "x", {50, 0, 10, 5}));
    // relayout makes the canvas pick up the object appended directly to the template.
    designer.canvas()->relayout();
    designer.canvas()->select(BandKind::MasterData, 0);
    designer.show();
    designer.activateWindow();
    QApplication::processEvents();
    auto* name = designer.properties()->findChild<QLineEdit*>("propName");
    ASSERT_NE(name, nullptr);
    // The name editor must have focus, so it is still being edited when the deletion happens.
    name->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(name->hasFocus());
    // Typed but not committed. After the deletion, Zweites moves to index 0, and the typed name
    // must not be written into it.
    name->setText("Getippt");
    // Deleting from the tool bar while the name is still being edited.
    designer.findChild<QAction*>("actionDelete")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(master.objects.size(), 1);
    EXPECT_EQ(master.objects[0].name, "Zweites");
    designer.hide();
}

TEST_F(ReportDesignerTest, EveryEditIsUndoneAndRedoneStepByStep)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    ReportTemplate& t = designer.reportTemplate();
    // A snapshot of the master band's layout, compared after every edit and every undo.
    auto master = [&] { return layoutOf(t.band(BandKind::MasterData)); };
    QList<QStringList> states{master()};
    QStringList texts{t.band(BandKind::MasterData)->objects[0].text};

    // Move, resize, a property, a text typed in two strokes, an added object, a deletion.
    const QRect name = canvas->objectArea(BandKind::MasterData, 0);
    drag(canvas, name.center(), name.center() + QPointF(10 * d, 2 * d));
    states.append(master());
    const QRect moved = canvas->objectArea(BandKind::MasterData, 0);
    // Half a pixel past the corner grabs the resize handle, and the object is widened by 5 mm.
    drag(canvas, QPointF(moved.right() + 0.5, moved.bottom() + 0.5), QPointF(moved.right() + 5 * d, moved.bottom() + 0.5));
    states.append(master());
    designer.properties()->findChild<QDoubleSpinBox*>("propY")->setValue(1);
    states.append(master());
    auto* text = designer.properties()->findChild<QPlainTextEdit*>("propText");
    // Two insertions into the same text make one undo step, as the step count below checks.
    text->insertPlainText("Nr. ");
    text->insertPlainText("[Nr] ");
    texts.append(t.band(BandKind::MasterData)->objects[0].text);
    trigger(designer, "actionAddRect");
    click(canvas, QPointF(60 * d, canvas->bandArea(BandKind::MasterData).top() + 2 * d));
    states.append(master());
    trigger(designer, "actionDelete");
    states.append(master());
    ASSERT_EQ(states.size(), 6);
    EXPECT_EQ(states[4].size(), 2);
    EXPECT_EQ(states[5].size(), 1);
    EXPECT_NE(states[1], states[0]);
    EXPECT_NE(states[2], states[1]);
    EXPECT_NE(states[3], states[2]);
    // Both strokes went in front of the existing [Name] text.
    EXPECT_EQ(texts[1], "Nr. [Nr] [Name]");
    EXPECT_EQ(designer.undoStack()->count(), 6) << "the two strokes into one text are one step";

    trigger(designer, "actionUndo");  // the deletion
    EXPECT_EQ(master(), states[4]);
    trigger(designer, "actionUndo");  // the addition
    EXPECT_EQ(master(), states[3]);
    trigger(designer, "actionUndo");  // the text
    EXPECT_EQ(t.band(BandKind::MasterData)->objects[0].text, texts[0]);
    EXPECT_EQ(designer.properties()->findChild<QPlainTextEdit*>("propText")->toPlainText(), texts[0])
        << "the panel shows what is back";
    // Undoes the property change, the resize and the move, checking each earlier layout in turn.
    for (int step = 2; step >= 0; --step) {
        trigger(designer, "actionUndo");
        EXPECT_EQ(master(), states[step]) << step;
    }
    EXPECT_FALSE(designer.findChild<QAction*>("actionUndo")->isEnabled());
    EXPECT_FALSE(designer.isModified()) << "everything undone is the file as it was";
    EXPECT_FALSE(designer.windowTitle().endsWith(" *"));

    // Six redos replay everything, the text included.
    for (int step = 0; step < 6; ++step)
        trigger(designer, "actionRedo");
    EXPECT_EQ(master(), states[5]);
    EXPECT_EQ(t.band(BandKind::MasterData)->objects[0].text, texts[1]);
    EXPECT_TRUE(designer.isModified());

    // An edit after an undo drops the steps undone; the property panel writes into the live template.
    trigger(designer, "actionUndo");
    // Object 1 is the added rectangle, which is back after undoing only the deletion.
    canvas->select(BandKind::MasterData, 1);
    designer.properties()->findChild<QDoubleSpinBox*>("propW")->setValue(12);
    EXPECT_EQ(t.band(BandKind::MasterData)->objects[1].rect.width(), 12);
    // The new edit dropped the undone deletion from the stack.
    EXPECT_FALSE(designer.findChild<QAction*>("actionRedo")->isEnabled());
    trigger(designer, "actionUndo");
    // Undoing the width change gives back the layout right after the rectangle was added.
    EXPECT_EQ(master(), states[4]);
}

TEST_F(ReportDesignerTest, SeveralObjectsAreSelectedMovedCopiedAndPasted)
{
    // Added to the engine's template before the designer is built, so the designer starts with two
    // header objects.
    Band& header = *engine.reportTemplate().band(BandKind::PageHeader);
    header.objects.append(text("Datum", "[#Date]", {70, 0, 30, 6}));
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    ReportTemplate& t = designer.reportTemplate();

    click(canvas, canvas->objectArea(BandKind::PageHeader, 0).center());
    // Ctrl+click adds the second object to the selection.
    click(canvas, canvas->objectArea(BandKind::PageHeader, 1).center(), Qt::ControlModifier);
    EXPECT_EQ(canvas->selection().objects, (QList<int>{0, 1}));
    // Dragging one of them moves both.
    const QRect second = canvas->objectArea(BandKind::PageHeader, 1);
    drag(canvas, second.center(), second.center() + QPointF(5 * d, 2 * d));
    // Both objects move by 5,2 mm: Kopf from 0,0 and Datum from 70,0.
    EXPECT_EQ(layoutOf(t.band(BandKind::PageHeader)), (QStringList{"Kopf 5,2 60x6", "Datum 75,2 30x6"}));
    // Ctrl+click takes one out again.
    click(canvas, canvas->objectArea(BandKind::PageHeader, 0).center(), Qt::ControlModifier);
    EXPECT_EQ(canvas->selection().objects, (QList<int>{1}));
    // Ctrl+click again puts Kopf back, so both objects are copied.
    click(canvas, canvas->objectArea(BandKind::PageHeader, 0).center(), Qt::ControlModifier);

    trigger(designer, "actionCopy");
    // Selecting the detail band alone makes it the paste target.
    canvas->select(BandKind::Detail1Data);
    trigger(designer, "actionPaste");
    const Band& detail = *t.band(BandKind::Detail1Data);
    ASSERT_EQ(detail.objects.size(), 3);
    EXPECT_EQ(layoutOf(&detail).mid(1), (QStringList{"Text1 5,2 60x6", "Text2 75,2 30x6"}))
        << "new names, the places they had";
    EXPECT_EQ(detail.objects[1].text, "[Unbekannt] Seite [#Page]");
    EXPECT_EQ(canvas->selection().objects, (QList<int>{1, 2}));
    // Pasted again over the copies, they move aside as far as the 8 mm band lets them.
    trigger(designer, "actionPaste");
    // Both shift 2 mm to the right. They cannot shift down, because y 2 plus height 6 already
    // reaches the bottom of the 8 mm band.
    EXPECT_EQ(layoutOf(&detail).mid(3), (QStringList{"Text3 7,2 60x6", "Text4 77,2 30x6"}));
    EXPECT_EQ(t.band(BandKind::PageHeader)->objects.size(), 2) << "the originals stay";

    // One undo removes both objects of the second paste together.
    trigger(designer, "actionUndo");
    EXPECT_EQ(t.band(BandKind::Detail1Data)->objects.size(), 3);
}

TEST_F(ReportDesignerTest, ObjectDroppedOnAnotherBandMovesIntoIt)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    ReportTemplate& t = designer.reportTemplate();
    const QRect name = canvas->objectArea(BandKind::MasterData, 0);  // 10,5 in the master band
    const QRect detail = canvas->bandArea(BandKind::Detail1Data);
    // Taken 1 mm below its top, dropped 2 mm into the detail band, 4 mm further right.
    const QPointF from(name.left() + 2 * d, name.top() + 1 * d);
    // The grab point is 2 mm in and 1 mm down from the object's corner. Landing 2 mm into the
    // detail band puts the top at 1 mm, and x goes from 10 to 14.
    drag(canvas, from, QPointF(from.x() + 4 * d, detail.top() + 2 * d));
    EXPECT_TRUE(t.band(BandKind::MasterData)->objects.isEmpty());
    ASSERT_EQ(t.band(BandKind::Detail1Data)->objects.size(), 2);
    const ReportObject& moved = t.band(BandKind::Detail1Data)->objects[1];
    EXPECT_EQ(moved.name, "Name");
    EXPECT_NEAR(moved.rect.x(), 14, 0.6);
    EXPECT_NEAR(moved.rect.y(), 1, 0.6);
    EXPECT_EQ(canvas->selectedBand(), BandKind::Detail1Data);
    EXPECT_EQ(canvas->selectedObject(), 1);

    // Dropped low in the 8 mm band it stays inside it.
    const QRect again = canvas->objectArea(BandKind::Detail1Data, 1);
    // Aimed 9 mm into the 10 mm page header. With its 6 mm height the object is pushed up until
    // its bottom is at 10.
    drag(canvas, again.center(), QPointF(again.center().x(), canvas->bandArea(BandKind::PageHeader).top() + 9 * d));
    ASSERT_EQ(t.band(BandKind::PageHeader)->objects.size(), 2);
    EXPECT_DOUBLE_EQ(t.band(BandKind::PageHeader)->objects[1].rect.bottom(), 10.0);

    // Two undos reverse both band moves and restore Name at 10,5 in the master band.
    trigger(designer, "actionUndo");
    trigger(designer, "actionUndo");
    EXPECT_EQ(layoutOf(t.band(BandKind::MasterData)), QStringList{"Name 10,5 40x6"});
}

TEST_F(ReportDesignerTest, ObjectsStayInsideThePage)
{
    ReportDesigner designer(engine);
    ReportDesignCanvas* canvas = designer.canvas();
    const double d = canvas->dotsPerMm();
    ReportTemplate& t = designer.reportTemplate();
    const ReportObject& o = t.band(BandKind::MasterData)->objects[0];
    // The 210 mm A4 width less 20 mm of side margins.
    EXPECT_DOUBLE_EQ(canvas->printableWidth(), 190.0);

    const QRect name = canvas->objectArea(BandKind::MasterData, 0);
    // 300 mm to the right stops at the right margin, and the 40 mm width is kept.
    drag(canvas, name.center(), name.center() + QPointF(300 * d, 0));
    EXPECT_DOUBLE_EQ(o.rect.right(), 190.0) << "moved right up to the right margin";
    EXPECT_DOUBLE_EQ(o.rect.width(), 40.0);
    const QRect right = canvas->objectArea(BandKind::MasterData, 0);
    drag(canvas, right.center(), right.center() - QPointF(300 * d, 0));
    EXPECT_DOUBLE_EQ(o.rect.left(), 0.0);
    // Resized past the margin it ends there.
    const QRect left = canvas->objectArea(BandKind::MasterData, 0);
    // Resizing 400 mm to the right keeps the left edge and stops at 190.
    drag(canvas, QPointF(left.right() + 0.5, left.center().y()), QPointF(left.right() + 400 * d, left.center().y()));
    EXPECT_DOUBLE_EQ(o.rect.left(), 0.0);
    EXPECT_DOUBLE_EQ(o.rect.right(), 190.0);
    // A new object near the edge is put inside, and so is one pasted there.
    trigger(designer, "actionAddText");
    // Clicked 199 mm across, past the margin, and 19 mm into the 20 mm band. The new object must
    // still fit inside both.
    click(canvas, QPointF(199 * d, canvas->bandArea(BandKind::MasterData).top() + 19 * d));
    const ReportObject& added = t.band(BandKind::MasterData)->objects[1];
    EXPECT_LE(added.rect.right(), 190.0);
    EXPECT_LE(added.rect.bottom(), 20.0);
}

TEST_F(ReportDesignerTest, ColoursAreChosenInTheColourDialog)
{
    ReportDesigner designer(engine);
    designer.canvas()->select(BandKind::MasterData, 0);
    ReportPropertyPanel* panel = designer.properties();
    const ReportObject& o = designer.reportTemplate().band(BandKind::MasterData)->objects[0];
    // The scripted colour dialog picks #336699 and is accepted.
    script.expectDialog(
        [](QDialog& dialog) {
            static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0x33, 0x66, 0x99));
            dialog.accept();
        },
        "ColorDialog");
    panel->findChild<QToolButton*>("propColorChoose")->click();
    EXPECT_EQ(o.style.color, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(panel->findChild<QLineEdit*>("propColor")->text(), "#336699");
    EXPECT_TRUE(designer.isModified());

    // The fill dialog is rejected, so the fill stays unset.
    script.expectDialog(QDialog::Rejected, "ColorDialog");
    panel->findChild<QToolButton*>("propFillChoose")->click();
    EXPECT_FALSE(o.fillColor.isValid()) << "cancelled: no fill as before";
    // Undo reverts the accepted colour change to black.
    trigger(designer, "actionUndo");
    EXPECT_EQ(designer.reportTemplate().band(BandKind::MasterData)->objects[0].style.color, QColor(Qt::black));
}

TEST_F(ReportDesignerTest, PropertyPanelShowsALongValueWhole)
{
    const QString longText = QStringLiteral(
        "[Name] wurde am [#Date] an der Anlage geprüft; die Stütze ist verbogen, die Traverse sitzt lose, "
        "der Sicherungsbolzen fehlt und die Fußplatte ist gerissen. Bitte vor der nächsten Einlagerung "
        "beheben und die Reparatur im Protokoll vermerken.");
    engine.reportTemplate().band(BandKind::MasterData)->objects[0].text = longText;
    ReportDesigner designer(engine);
    // A fixed window size makes the layout checks below repeatable.
    designer.resize(1300, 850);
    designer.show();
    designer.canvas()->select(BandKind::MasterData, 0);
    // Events are processed so the layouts settle before any size is read.
    QApplication::processEvents();
    auto* scroll = designer.findChild<QScrollArea*>("PropertyScroll");
    auto* edit = designer.properties()->findChild<QPlainTextEdit*>("propText");
    ASSERT_NE(edit, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(edit->toPlainText(), longText);
    EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0) << "every line of the text in view";
    EXPECT_LE(designer.properties()->width(), scroll->viewport()->width()) << "nothing right of the view";
    // Each of these fields must end inside the viewport, with nothing cut off on the right.
    for (const char* field : {"propName", "propFormat", "propColor"}) {
        QWidget* w = designer.properties()->findChild<QWidget*>(field);
        ASSERT_NE(w, nullptr) << field;
        EXPECT_LE(w->mapTo(scroll->viewport(), QPoint(w->width(), 0)).x(), scroll->viewport()->width()) << field;
    }
    designer.hide();
}
