/*
 * Tests the report layout engine end to end. Templates are assembled with the shared testing
 * helpers (squarePage, band, text). They are prepared against in-memory row sources, sometimes
 * with detail sources nested under a master, and the tests inspect the resulting PreparedReport:
 * pages of PlacedBox with texts, rects and a shared look. The checks cover page breaks and
 * repeated headers, splitting of growing text across pages, the master-detail walk and cursor
 * restore, resolution of names and builtins, and failure on page, memory and time limits. Word
 * wrapping and cutting of oversized text, locale-dependent formatting, and default formats of
 * totals are covered as well.
 */
#include "TestPaths.h"
#include "ReportTesting.h"

#include "platform/report/ReportPainter.h"
#include "platform/report/ReportText.h"
#include "platform/text/Translation.h"

using namespace reporttest;

namespace {

// Passed to expectNothingOverFooter in every framed test, so that no placed box crosses into the
// footer.
constexpr double FooterTop = 80.0;  // page area ends at 90, the footer is 10 mm

// Page header and footer of 10 mm each leave 60 mm for the data on every page.
ReportTemplate framedPage()
{
    // With the area running from 10 to 90 mm, the 10 mm header puts the first data band at 20 mm,
    // which several tests assert.
    ReportTemplate t = squarePage();
    band(t, BandKind::PageHeader, 10, {text("Kopf", "Kopf [#Page]", {0, 0, 80, 8})});
    // "[#Pages]" needs the total page count, so footers can only be filled once the whole report
    // is laid out.
    band(t, BandKind::PageFooter, 10, {text("Fuss", "Seite [#Page] von [#Pages]", {0, 0, 80, 8})});
    return t;
}

// The words are numbered so lost, repeated or reordered words show up when lines are compared.
QString longText(int words)
{
    QStringList list;
    for (int i = 1; i <= words; ++i)
        list.append(QStringLiteral("Wort%1").arg(i));
    return list.join(u' ');
}

// Lines are gathered page by page, box by box, so a text split over pages reads back in order and
// can be compared with one layoutLines call on the whole text.
QStringList linesOf(const PreparedReport& r, const QString& objectName)
{
    QStringList lines;
    for (const PreparedPage& page : r.pages)
        for (const PlacedBox& box : page.boxes)
            if (box.look->objectName == objectName)
                lines += box.lines();
    return lines;
}

}  // namespace

TEST(ReportLayout, RowsThatExactlyFillAPageLeaveNoEmptyPageAndTheNextPageStartsWithItsHeader)
{
    ReportTemplate t = framedPage();
    // Six rows of 10 mm fill the 60 mm data room exactly.
    band(t, BandKind::MasterData, 10, {text("Name", "[Name]", {0, 0, 80, 10})});
    MemoryDataSource rows = numberedRows("Liste", 6);

    PreparedReport onlyRows = prepare(t, {&rows});
    ASSERT_EQ(onlyRows.pageCount(), 1);
    EXPECT_EQ(onlyRows.pages[0].texts(BandKind::MasterData).size(), 6);
    EXPECT_EQ(onlyRows.pages[0].texts(BandKind::PageFooter), QStringList{"Seite 1 von 1"});

    // A footer band after the row that filled the page goes to a new page,
    // which still begins with the page header.
    band(t, BandKind::MasterFooter, 5, {text("Summe", "Ende", {0, 0, 80, 5})});
    PreparedReport withFooter = prepare(t, {&rows});
    ASSERT_EQ(withFooter.pageCount(), 2);
    EXPECT_EQ(bandOrder(withFooter.pages[1]),
              (QList<BandKind>{BandKind::PageHeader, BandKind::MasterFooter, BandKind::PageFooter}));
    EXPECT_EQ(withFooter.pages[1].boxes[0].text(), "Kopf 2");
    // boxes[0] is the page header, so boxes[1] is the master footer starting right under it at 20
    // mm.
    EXPECT_DOUBLE_EQ(withFooter.pages[1].boxes[1].rect.top(), 20.0);
    EXPECT_EQ(withFooter.pages[1].texts(BandKind::PageFooter), QStringList{"Seite 2 von 2"});
    expectNothingOverFooter(withFooter, FooterTop);
}

TEST(ReportLayout, MasterHeaderRepeatsOnEveryPageWhileTheRowsRun)
{
    ReportTemplate t = framedPage();
    band(t, BandKind::MasterHeader, 10, {text("Spalten", "Nr / Name", {0, 0, 80, 10})}).printOnEveryPage = true;
    band(t, BandKind::MasterData, 10, {text("Name", "[Nr]: [Name]", {0, 0, 80, 10})});
    band(t, BandKind::MasterFooter, 10, {text("Ende", "Anzahl [Anzahl]", {0, 0, 80, 10})});
    MemoryDataSource rows = numberedRows("Liste", 12);
    ReportVariables vars;
    vars.set("Anzahl", 12);

    // Repeated on every page, the 10 mm column header leaves 50 mm, i.e. five 10 mm rows per page.
    PreparedReport r = prepare(t, {&rows}, vars);
    // 5 rows under the header per page: 5 + 5 + 2, then the footer on page 3.
    ASSERT_EQ(r.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(r.pages[p].texts(BandKind::MasterHeader), QStringList{"Nr / Name"}) << p;
        EXPECT_EQ(bandOrder(r.pages[p]).first(), BandKind::PageHeader) << p;
    }
    // Page 2 continues with row 6, so no row is repeated or skipped at the break.
    EXPECT_EQ(r.pages[1].texts(BandKind::MasterData).first(), "6: Zeile 6");
    EXPECT_EQ(r.pages[2].texts(BandKind::MasterData), (QStringList{"11: Zeile 11", "12: Zeile 12"}));
    EXPECT_EQ(r.pages[2].texts(BandKind::MasterFooter), QStringList{"Anzahl 12"});
    EXPECT_EQ(r.pages[2].texts(BandKind::PageFooter), QStringList{"Seite 3 von 3"});
    expectNothingOverFooter(r, FooterTop);
}

TEST(ReportLayout, GrowingTextTallerThanTheRoomLeftContinuesOnTheNextPage)
{
    ReportTemplate t = framedPage();
    Band& data = band(t, BandKind::MasterData, 10,
                      {text("Name", "[Name]", {0, 0, 30, 10}), text("Text", "[Text]", {30, 0, 50, 10}, true)});
    // Without canGrow the long text would be clipped to the band's 10 mm instead of continuing.
    data.canGrow = true;
    MemoryDataSource rows("Liste", {"Name", "Text"});
    rows.appendRow({"kurz", "eins"});
    rows.appendRow({"kurz", "zwei"});
    rows.appendRow({"lang", longText(60)});
    rows.appendRow({"danach", "drei"});

    PreparedReport r = prepare(t, {&rows});
    // Lines are laid out at the box width minus padding on both sides, matching the 50 mm object.
    const QStringList expected =
        layoutLines(longText(60), t.band(BandKind::MasterData)->objects[1].style, 50 - 2 * TextPadding);
    // Guard for the test itself: after two 10 mm rows only 40 mm remain on page 1, so the long
    // text must need more than that to split.
    ASSERT_GT(expected.size() * lineHeightMm(TextStyle{}), 40.0) << "the text must be taller than the room";
    EXPECT_GE(r.pageCount(), 2);
    // Every line arrives once, in order, none over the footer.
    QStringList placed = linesOf(r, "Text");
    // The split must neither drop nor duplicate a line at the page break.
    EXPECT_EQ(placed, QStringList({"eins", "zwei"}) + expected + QStringList{"drei"});
    expectNothingOverFooter(r, FooterTop);
    // The first part fills page 1 to the footer; the rest starts under page 2's header.
    const PlacedBox* secondPart = nullptr;
    for (const PlacedBox& b : r.pages[1].boxes)
        if (b.look->objectName == "Text" && !secondPart)
            secondPart = &b;
    ASSERT_NE(secondPart, nullptr);
    // 20 mm is the bottom of page 2's header, so the continuation starts right under it.
    EXPECT_DOUBLE_EQ(secondPart->rect.top(), 20.0);

    // Kept together, the row moves to page 2 whole.
    t.band(BandKind::MasterData)->keepTogether = true;
    PreparedReport kept = prepare(t, {&rows});
    EXPECT_EQ(kept.pages[0].texts(BandKind::MasterData), (QStringList{"kurz", "eins", "kurz", "zwei"}));
    // Only the first data text on page 2 is checked: it must be the "lang" row, not a leftover
    // part.
    EXPECT_EQ(kept.pages[1].texts(BandKind::MasterData).mid(0, 1), QStringList{"lang"});
    EXPECT_EQ(linesOf(kept, "Text"), placed);
    expectNothingOverFooter(kept, FooterTop);
}

TEST(ReportLayout, BoxesOfOneObjectShareItsLookAndASplitTextAlignsOnlyItsOwnParts)
{
    ReportTemplate t = framedPage();
    ReportObject bottomAligned = text("Text", "[Text]", {0, 0, 80, 10}, true);
    // Bottom alignment is set so the test can see which boxes keep it and which are switched to
    // top.
    bottomAligned.style.vAlign = VAlign::Bottom;
    band(t, BandKind::MasterData, 10, {bottomAligned}).canGrow = true;
    MemoryDataSource rows("Liste", {"Text"});
    for (const QString& value : {QStringLiteral("kurz"), longText(200), QStringLiteral("danach")})
        rows.appendRow({value});

    const PreparedReport r = prepare(t, {&rows});
    QList<const PlacedBox*> boxes;
    for (const PreparedPage& page : r.pages)
        for (const PlacedBox& box : page.boxes)
            if (box.look->objectName == "Text")
                boxes.append(&box);
    // At least four boxes: "kurz", two or more parts of the long text, and "danach".
    ASSERT_GE(boxes.size(), 4) << "the long text runs over a page";
    // The long text's parts start at their tops; the rows around it keep the object's alignment.
    EXPECT_EQ(boxes.first()->look->style.vAlign, VAlign::Bottom);
    EXPECT_EQ(boxes.last()->look->style.vAlign, VAlign::Bottom);
    // Every box between the first and the last belongs to the split text and is top-aligned.
    for (qsizetype i = 1; i + 1 < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->look->style.vAlign, VAlign::Top) << "part " << i;
    // Unsplit rows point to the same look object, not to copies.
    EXPECT_EQ(boxes.first()->look, boxes.last()->look) << "the object's boxes share one look";
}

TEST(ReportLayout, TextTallerThanAWholePageSpansSeveralPages)
{
    ReportTemplate t = framedPage();
    band(t, BandKind::MasterData, 10, {text("Text", "[Text]", {0, 0, 80, 10}, true)}).canGrow = true;
    MemoryDataSource rows("Liste", {"Text"});
    rows.appendRow({longText(400)});

    PreparedReport r = prepare(t, {&rows});
    // The whole text laid out at once must equal the concatenation of all its parts over three or
    // more pages.
    const QStringList expected = layoutLines(longText(400), t.band(BandKind::MasterData)->objects[0].style, 79);
    EXPECT_GE(r.pageCount(), 3);
    EXPECT_EQ(linesOf(r, "Text"), expected);
    // On the last page both numbers in the footer equal the total page count.
    EXPECT_EQ(r.pages.last().texts(BandKind::PageFooter),
              QStringList{QStringLiteral("Seite %1 von %1").arg(r.pageCount())});
    expectNothingOverFooter(r, FooterTop);
}

TEST(ReportLayout, HeaderThatDoesNotFitMovesToTheNextPageWithItsFirstRow)
{
    // Master rows 1-5 fill 50 of 60 mm. A parts header of 15 mm does not fit the
    // 10 mm left; one of 5 mm fits but its first part does not. Either way the
    // header and its first part start page 2 together.
    for (double headerHeight : {15.0, 5.0}) {
        SCOPED_TRACE(headerHeight);
        ReportTemplate t = framedPage();
        band(t, BandKind::MasterData, 10, {text("Master", "Auftrag [Nr]", {0, 0, 80, 10})});
        band(t, BandKind::Detail1Header, headerHeight, {text("DetailKopf", "Teile", {0, 0, 80, headerHeight})});
        band(t, BandKind::Detail1Data, 10, {text("Teil", "[Teil]", {0, 0, 80, 10})});
        MemoryDataSource master = numberedRows("Auftraege", 5);
        MemoryDataSource parts("Teile", {"Teil"});
        parts.appendRow({"Schraube"});
        // A detail that follows its master: only row 5 has parts.
        struct Follow : ReportDataSource {
            MemoryDataSource* master;
            MemoryDataSource* parts;
            bool active() const { return master->value("Nr")->toInt() == 5; }
            QString name() const override { return "Teile"; }
            QStringList fieldNames() const override { return parts->fieldNames(); }
            void first() override { parts->first(); }
            void next() override { parts->next(); }
            bool eof() const override { return !active() || parts->eof(); }
            std::optional<QVariant> value(const QString& f) const override { return parts->value(f); }
        } follow;
        follow.master = &master;
        follow.parts = &parts;

        // The nested list makes follow the detail source of the master.
        PreparedReport r = prepare(t, {&master, {&follow}});
        ASSERT_EQ(r.pageCount(), 2);
        EXPECT_EQ(r.pages[0].texts(BandKind::MasterData).size(), 5);
        // The header is not left alone at the bottom of page 1; it moves to page 2 together with
        // its first part.
        EXPECT_TRUE(r.pages[0].texts(BandKind::Detail1Header).isEmpty());
        EXPECT_EQ(bandOrder(r.pages[1]), (QList<BandKind>{BandKind::PageHeader, BandKind::Detail1Header,
                                                         BandKind::Detail1Data, BandKind::PageFooter}));
        expectNothingOverFooter(r, FooterTop);
    }
}

TEST(ReportLayout, DetailSpillsOverSeveralPagesWithItsHeadersRepeated)
{
    ReportTemplate t = framedPage();
    band(t, BandKind::MasterHeader, 5, {text("MK", "Aufträge", {0, 0, 80, 5})}).printOnEveryPage = true;
    band(t, BandKind::MasterData, 10, {text("Master", "Auftrag [Nr]", {0, 0, 80, 10})});
    band(t, BandKind::Detail1Header, 5, {text("DK", "Teile von [Auftraege.Nr]", {0, 0, 80, 5})}).printOnEveryPage =
        true;
    // "[#Line]" numbers the detail rows 1 to 13 across the page breaks.
    band(t, BandKind::Detail1Data, 10, {text("Teil", "[#Line]. [Name]", {0, 0, 80, 10})});
    band(t, BandKind::Detail1Footer, 5, {text("DF", "Ende Teile", {0, 0, 80, 5})});
    MemoryDataSource master = numberedRows("Auftraege", 1);
    MemoryDataSource parts = numberedRows("Teile", 13);

    PreparedReport r = prepare(t, {&master, {&parts}});
    // Page 1: 5 + 10 + 5 mm and 4 parts; page 2 under 10 mm of repeated headers 5 parts, page 3 the last 4.
    ASSERT_EQ(r.pageCount(), 3);
    QStringList allParts;
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(r.pages[p].texts(BandKind::MasterHeader), QStringList{"Aufträge"}) << p;
        // "[Auftraege.Nr]" reads the master row from inside the detail header.
        EXPECT_EQ(r.pages[p].texts(BandKind::Detail1Header), QStringList{"Teile von 1"}) << p;
        allParts += r.pages[p].texts(BandKind::Detail1Data);
    }
    EXPECT_EQ(r.pages[0].texts(BandKind::Detail1Data).size(), 4);
    EXPECT_EQ(allParts.size(), 13);
    EXPECT_EQ(allParts.first(), "1. Zeile 1");
    EXPECT_EQ(allParts.last(), "13. Zeile 13");
    EXPECT_EQ(r.pages[2].texts(BandKind::Detail1Footer), QStringList{"Ende Teile"});
    expectNothingOverFooter(r, FooterTop);
}

TEST(ReportLayout, DetailsWalkTheirDataForEveryMasterRowAndUnboundOnesPrintNothing)
{
    ReportTemplate t = squarePage();
    band(t, BandKind::MasterData, 5, {text("M", "M[Nr]", {0, 0, 80, 5})});
    band(t, BandKind::Detail1Header, 5, {text("H1", "Kopf", {0, 0, 80, 5})});
    band(t, BandKind::Detail1Data, 5, {text("D1", "[Auftraege.Nr]-[Nr]", {0, 0, 80, 5})});
    band(t, BandKind::Detail2Data, 5, {text("D2", "nie", {0, 0, 80, 5})});
    MemoryDataSource master = numberedRows("Auftraege", 2);
    // The detail follows its master through the after-scroll, as linked queries do.
    MemoryDataSource parts("Teile", {"Nr"});
    // Each master move refills the detail source: master row n gets n parts numbered 10, 20, and
    // so on.
    master.afterScroll = [&parts](MemoryDataSource& m) {
        parts = MemoryDataSource("Teile", {"Nr"});
        for (int i = 1; i <= m.value("Nr")->toInt(); ++i)
            parts.appendRow({i * 10});
    };

    PreparedReport r = prepare(t, {&master, {&parts}});
    // Detail2Data has no source, so its "nie" text never appears.
    EXPECT_EQ(r.pages[0].texts(), (QStringList{"M1", "Kopf", "1-10", "M2", "Kopf", "2-10", "2-20"}));
    // Three moves: onto row 1, onto row 2, and back onto row 1 at the end.
    EXPECT_EQ(master.moveCount(), 3);
    EXPECT_EQ(master.value("Nr"), QVariant(1)) << "the cursor is back on the record it stood on";
}

TEST(ReportLayout, NamesAndBuiltinsResolveAndUnknownNamesStayVisible)
{
    ReportTemplate t = squarePage();
    band(t, BandKind::ReportTitle, 10,
         {text("Titel", "[#Title] am [#Date] [#Time:hh:nn] für [Standort]", {0, 0, 80, 10})});
    band(t, BandKind::MasterData, 5,
         {text("Zeile", "[#Line]: [Name] [Liste.Nr:000] [Unbekannt] [Liste.Fehlt] [Fremd.Nr] [[x]", {0, 0, 80, 5})});
    MemoryDataSource rows = numberedRows("Liste", 2);
    ReportVariables vars;
    vars.set("Standort", "Köln");
    // A variable named like a field wins over the field, as the expected line shows.
    vars.set("Name", "Variable schlägt Feld");
    PrepareOptions options;
    options.title = "Prüfbericht";
    options.now = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    options.locale = QLocale(QLocale::German);
    PreparedReport r;
    // prepareReport returns false on failure; here it must succeed with the given title, clock and
    // locale.
    ASSERT_TRUE(prepareReport(t, {&rows}, vars, options, r));
    EXPECT_EQ(r.pages[0].texts(BandKind::ReportTitle), QStringList{"Prüfbericht am 05.03.2024 14:30 für Köln"});
    EXPECT_EQ(r.pages[0].texts(BandKind::MasterData).first(),
              "1: Variable schlägt Feld 001 [Unbekannt] [Liste.Fehlt] [Fremd.Nr] [x]");
}

TEST(ReportLayout, BandStartingANewPagePutsEachRowOnItsOwnPage)
{
    ReportTemplate t = framedPage();
    band(t, BandKind::ReportTitle, 10, {text("T", "Titel", {0, 0, 80, 10})});
    // startNewPage starts a page before every row except the first, which shares page 1 with the
    // title and produces no empty page.
    band(t, BandKind::MasterData, 10, {text("M", "[Name]", {0, 0, 80, 10})}).startNewPage = true;
    MemoryDataSource rows = numberedRows("Liste", 3);
    PreparedReport r = prepare(t, {&rows});
    ASSERT_EQ(r.pageCount(), 3);
    EXPECT_EQ(r.pages[0].texts(), (QStringList{"Titel", "Kopf 1", "Zeile 1", "Seite 1 von 3"}));
    EXPECT_EQ(r.pages[2].texts(BandKind::MasterData), QStringList{"Zeile 3"});
}

TEST(ReportLayout, UnboundMasterPrintsOnceAndEmptyMasterPrintsItsFrame)
{
    ReportTemplate t = squarePage();
    band(t, BandKind::MasterHeader, 5, {text("K", "Kopf", {0, 0, 80, 5})});
    band(t, BandKind::MasterData, 5, {text("M", "Daten [Titel]", {0, 0, 80, 5})});
    band(t, BandKind::MasterFooter, 5, {text("F", "Fuß", {0, 0, 80, 5})});
    ReportVariables vars;
    // The lower-case variable name still resolves "[Titel]", so names match case-insensitively.
    vars.set("titel", "eins");
    // With no data source the data band prints exactly once between header and footer.
    EXPECT_EQ(prepare(t, {}, vars).pages[0].texts(), (QStringList{"Kopf", "Daten eins", "Fuß"}));
    MemoryDataSource empty("Leer", {"Nr"});
    // A bound but empty source prints the header and footer only.
    EXPECT_EQ(prepare(t, {&empty}).pages[0].texts(), (QStringList{"Kopf", "Fuß"}));
}

TEST(ReportLayout, ImpossibleOrRunawayReportsFailWithTheirReason)
{
    ReportTemplate tooTall = framedPage();
    // 75 mm of header plus the 10 mm footer exceed the 80 mm page area.
    tooTall.band(BandKind::PageHeader)->height = 75;
    band(tooTall, BandKind::MasterData, 5, {text("M", "[Name]", {0, 0, 80, 5})});
    ReportTemplate newPages = squarePage();
    band(newPages, BandKind::MasterData, 10, {text("M", "[Name]", {0, 0, 80, 10})}).startNewPage = true;
    // 20 columns of 2 mm: 600 boxes a page.
    ReportTemplate wide = squarePage();
    Band& columns = band(wide, BandKind::MasterData, 2);
    for (int c = 0; c < 20; ++c)
        columns.objects.append(text(QStringLiteral("S%1").arg(c), "[Name] [Nr]", {c * 4.0, 0, 4, 2}));

    MemoryDataSource three = numberedRows("Liste", 3);
    MemoryDataSource fifty = numberedRows("Liste", 50);
    MemoryDataSource many = numberedRows("Liste", 20000);
    const struct {
        const char* what;
        const ReportTemplate& report;
        ReportDataSource* rows;
        int maxPages;
        qint64 maxBytes;
        qint64 maxMilliseconds;
        const char* reason;  // empty: prepares
    } cases[] = {
        {"page bands leave no room", tooTall, &three, 20000, 1 << 30, 60000, "keinen Platz für die Daten"},
        {"nothing to lay out", squarePage(), nullptr, 20000, 1 << 30, 60000, "keine Bereiche"},
        {"more pages than allowed", newPages, &fifty, 20, 1 << 30, 60000, "mehr als 20 Seiten"},
        {"no page allowed", newPages, &fifty, 0, 1 << 30, 60000, "mehr als 0 Seiten"},
        {"as many pages as allowed", newPages, &fifty, 50, 1 << 30, 60000, ""},
        {"past the memory limit", wide, &many, 20000, 2 * 1024 * 1024, 60000, "mehr als 2 MB Speicher"},
        {"past the time limit", wide, &many, 20000, 1 << 30, 1, "länger als 0.001 Sekunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareOptions options;
        options.maxPages = c.maxPages;
        options.maxBytes = c.maxBytes;
        options.maxMilliseconds = c.maxMilliseconds;
        PreparedReport r;
        // The output is pre-filled and the error preset so the test can see that failure empties
        // the report and success clears the message.
        r.pages.append(PreparedPage{});
        QString error = "alt";
        const bool ok = prepareReport(c.report, {c.rows}, {}, options, r, &error);
        // An empty reason string marks a case that must succeed.
        EXPECT_EQ(ok, *c.reason == 0);
        if (ok) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(r.pageCount(), c.maxPages);
        } else {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
            EXPECT_TRUE(r.isEmpty()) << "a failed report leaves nothing half done";
        }
    }
    // Only the first case uses this source; its cursor must be back on row 1 after the failed
    // walk.
    EXPECT_EQ(three.value("Nr"), QVariant(1)) << "a failed walk puts the cursor back too";
}

TEST(ReportLayout, FixedBandsClipTheirObjectsAndGrowingBandsStretch)
{
    ReportTemplate t = squarePage();
    // Object B starts at 20 mm, below the band's 10 mm height.
    band(t, BandKind::MasterData, 10, {text("A", "[Text]", {0, 0, 40, 5}, true), text("B", "x", {0, 20, 40, 5})});
    MemoryDataSource rows("Liste", {"Text"});
    rows.appendRow({longText(30)});
    PreparedReport fixed = prepare(t, {&rows});
    ASSERT_EQ(fixed.pages[0].boxes.size(), 1) << "the object below the band's height is dropped";
    // The band starts at 10 mm, so A is clipped to the band bottom at 20 mm.
    EXPECT_DOUBLE_EQ(fixed.pages[0].boxes[0].rect.bottom(), 20.0);

    t.band(BandKind::MasterData)->canGrow = true;
    PreparedReport grown = prepare(t, {&rows});
    ASSERT_EQ(grown.pages[0].boxes.size(), 2);
    // With canGrow the band grows to the text's height, and B then fits inside it.
    EXPECT_GT(grown.pages[0].boxes[0].rect.height(), 10.0);
}

TEST(ReportLayout, PageBandsFootersAndSummaryShowTheRowsTheyBelongTo)
{
    // 35 rows of 2 mm fit between a page header and footer of 5 mm, 33 under the title on
    // page 1: 100 rows fill 3 pages.
    ReportTemplate t = squarePage();
    // A 5 pt font lets one line of text fit the 2 mm rows.
    auto small = [](const QString& name, const QString& content, double height) {
        ReportObject o = text(name, content, {0, 0, 80, height});
        o.style.fontSize = 5;
        return o;
    };
    band(t, BandKind::ReportTitle, 4, {small("Titel", "ab [Nr]", 4)});
    band(t, BandKind::PageHeader, 5, {small("Kopf", "erste [Nr]", 5)});
    band(t, BandKind::MasterData, 2, {small("Zeile", "[Nr]", 2)});
    band(t, BandKind::MasterFooter, 2, {small("Ende", "Ende [Name]", 2)});
    // Both "[Nr]" and "[Liste.Nr]" in the page footer show the last row placed on that page.
    band(t, BandKind::PageFooter, 5, {small("Fuss", "letzte [Nr] von [Liste.Nr]", 5)});
    band(t, BandKind::ReportSummary, 2, {small("Summe", "zuletzt [Nr]", 2)});
    MemoryDataSource rows = numberedRows("Liste", 100);
    // The report still starts from row 1, as the expected page headers show, and the cursor is put
    // back afterwards.
    for (int i = 0; i < 40; ++i)
        rows.next();  // the list stands on row 41 before the report

    const PreparedReport r = prepare(t, {&rows});
    ASSERT_EQ(r.pageCount(), 3);
    const struct {
        const char* header;
        const char* footer;
        int rows;
    } pages[] = {{"erste 1", "letzte 33 von 33", 33}, {"erste 34", "letzte 68 von 68", 35},
                 {"erste 69", "letzte 100 von 100", 32}};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(r.pages[p].texts(BandKind::PageHeader), QStringList{pages[p].header});
        EXPECT_EQ(r.pages[p].texts(BandKind::PageFooter), QStringList{pages[p].footer});
        EXPECT_EQ(r.pages[p].texts(BandKind::MasterData).size(), pages[p].rows);
    }
    EXPECT_EQ(r.pages[0].texts(BandKind::ReportTitle), QStringList{"ab 1"});
    // Footer and summary show the last row, 100.
    EXPECT_EQ(r.pages[2].texts(BandKind::MasterFooter), QStringList{"Ende Zeile 100"});
    EXPECT_EQ(r.pages[2].texts(BandKind::ReportSummary), QStringList{"zuletzt 100"});
    EXPECT_EQ(rows.value("Nr"), QVariant(41)) << "the cursor is back on its row";
}

TEST(ReportLayout, DetailFooterShowsTheLastRowOfItsDetail)
{
    ReportTemplate t = squarePage();
    // The band's name serves as the qualifier in "[Auftrag.Nr]" below.
    band(t, BandKind::MasterData, 5, {text("M", "[Nr]", {0, 0, 80, 5})}).name = "Auftrag";
    band(t, BandKind::Detail1Data, 5, {text("D", "[Name]", {0, 0, 80, 5})});
    band(t, BandKind::Detail1Footer, 5, {text("F", "bis [Name] zu [Auftrag.Nr]", {0, 0, 80, 5})});
    MemoryDataSource master = numberedRows("Auftraege", 2);
    MemoryDataSource parts = numberedRows("Teile", 3);
    // The detail footer shows the last detail row and the current master row.
    EXPECT_EQ(prepare(t, {&master, {&parts}}).pages[0].texts(BandKind::Detail1Footer),
              (QStringList{"bis Zeile 3 zu 1", "bis Zeile 3 zu 2"}));
}

TEST(ReportLayout, ThePageCountDoesNotWalkTheDataTwice)
{
    ReportTemplate t = framedPage();
    band(t, BandKind::MasterData, 10, {text("M", "[Nr]", {0, 0, 80, 10})});
    // "[#Pages]" inside a data band must be known while the detail rows are filled.
    band(t, BandKind::Detail1Data, 10, {text("D", "[Nr] von [#Pages:00]", {0, 0, 80, 10})});
    MemoryDataSource master = numberedRows("Auftraege", 4);
    MemoryDataSource parts = numberedRows("Teile", 2);
    int detailRuns = 0;
    master.afterScroll = [&](MemoryDataSource&) { ++detailRuns; };

    const PreparedReport r = prepare(t, {&master, {&parts}});
    // Five scrolls show the master was walked once, not a second time to count pages.
    EXPECT_EQ(detailRuns, 5) << "first row, three moves on, and the cursor put back";
    ASSERT_EQ(r.pageCount(), 2);
    // The ":00" format pads the total page count to "02".
    EXPECT_EQ(r.pages[1].texts(BandKind::Detail1Data).last(), "2 von 02");
    EXPECT_EQ(r.pages[1].texts(BandKind::PageFooter), QStringList{"Seite 2 von 2"});
}

TEST(ReportLayout, TextTooLargeForItsBoxIsCutWithAMark)
{
    ReportTemplate t = squarePage();
    // This box wraps but its band does not grow; the growing object is also bound by the fixed
    // band, so both boxes are cut.
    ReportObject fixedBox = text("Fest", "[Text]", {0, 0, 40, 10});
    fixedBox.style.wordWrap = true;
    ReportObject growing = text("Wachsend", "[Text]", {40, 0, 40, 5}, true);
    band(t, BandKind::MasterData, 12, {fixedBox, growing});
    MemoryDataSource rows("Liste", {"Text"});
    rows.appendRow({longText(60)});

    const PreparedReport r = prepare(t, {&rows});
    for (const PlacedBox& box : r.pages[0].boxes) {
        SCOPED_TRACE(box.look->objectName.toStdString());
        const double room = box.rect.height() - 2 * TextPadding;
        // Only whole lines that fit the box height minus padding are kept.
        EXPECT_LE(box.lines().size() * box.look->lineHeight, room + 1e-6) << "only lines that fit are kept";
        ASSERT_FALSE(box.lines().isEmpty());
        // The last kept line ends with an ellipsis and still fits the box width.
        EXPECT_TRUE(box.lines().last().endsWith(QStringLiteral("…")));
        EXPECT_LE(textWidthMm(box.lines().last(), box.look->style), box.rect.width() - 2 * TextPadding);
    }
    EXPECT_EQ(r.pages[0].boxes.size(), 2);
}

TEST(ReportLayout, LongTextWithoutBlanksWrapsIntoItsNarrowColumn)
{
    ReportTemplate t = squarePage();
    // A 5 mm column forces breaks inside the single blank-free word.
    band(t, BandKind::MasterData, 5, {text("Text", "[Text]", {0, 0, 5, 5}, true)}).canGrow = true;
    QString unbroken;
    for (int i = 0; i < 100000; ++i)
        unbroken += QChar(u'a' + i % 26);
    MemoryDataSource rows("Liste", {"Text"});
    rows.appendRow({unbroken});
    PrepareOptions options;
    options.maxMilliseconds = 10000;  // the engine's own bound, far above what it needs
    PreparedReport r;
    QString error;
    ASSERT_TRUE(prepareReport(t, {&rows}, {}, options, r, &error)) << error.toStdString();
    QString joined;
    for (const PreparedPage& page : r.pages)
        for (const PlacedBox& box : page.boxes) {
            for (const QString& line : box.lines()) {
                ASSERT_FALSE(line.isEmpty());
                ASSERT_LE(textWidthMm(line, box.look->style), 4.0 + 1e-6) << line.toStdString();
            }
            joined += box.lines().join(QString());
        }
    // Breaks inside a word lose or repeat no character.
    EXPECT_EQ(joined, unbroken) << "every character once, in order";
}

TEST(ReportLayout, WrappedLinesBreakAtBlanksAndHyphensAndKeepEveryWord)
{
    TextStyle style;
    style.wordWrap = true;
    // The text has a double blank and a hyphenated word, to check both kinds of break.
    const QString text = QStringLiteral("Stütze verbogen, Traverse abgerissen; Rahmen-Anfahrschutz  fehlt");
    const QStringList lines = layoutLines(text, style, 25);
    ASSERT_GT(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_LE(textWidthMm(line, style), 25.0 + 1e-6) << line.toStdString();
        EXPECT_FALSE(line.endsWith(u' '));
    }
    QString words = lines.join(u' ');
    // A break after a hyphen joins back as "Rahmen- Anfahrschutz", so the blank after a hyphen is
    // removed before comparing.
    words.replace(QStringLiteral("- "), QStringLiteral("-"));
    EXPECT_EQ(words.simplified(), text.simplified());
    // An empty line between paragraphs is kept as an empty entry.
    EXPECT_EQ(layoutLines("kurz\n\nzwei", style, 25), (QStringList{"kurz", "", "zwei"}));
}

TEST(ReportLayout, NumbersAndDatesFollowTheProgramLanguageNotTheSystem)
{
    const QLocale system;
    // With the default locale set to C, German output can only come from the program language; the
    // system default is restored at the end.
    QLocale::setDefault(QLocale::c());  // as under LANG=C.UTF-8
    ReportTemplate t = squarePage();
    band(t, BandKind::MasterData, 5,
         {text("W", "[Betrag:#,##0.00]|[Datum:dddd, d. mmmm]|[Datum]|[Zeit]|[Zahl]", {0, 0, 80, 5})});
    MemoryDataSource rows("Liste", {"Betrag", "Datum", "Zeit", "Zahl"});
    rows.appendRow({1234.5, QDate(2024, 3, 4), QDateTime(QDate(2024, 3, 4), QTime(9, 5)), 0.25});
    auto firstRow = [&] {
        PrepareOptions options;  // the engine's defaults
        PreparedReport r;
        EXPECT_TRUE(prepareReport(t, {&rows}, {}, options, r));
        return r.pages.value(0).texts(BandKind::MasterData).value(0).split(u'|');
    };
    // With no translation loaded the expected output is German.
    platform::Translation::clear();
    EXPECT_EQ(firstRow(), (QStringList{"1.234,50", "Montag, 4. März", "04.03.2024", "04.03.2024 09:05", "0,25"}));
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    const QStringList english = firstRow();
    ASSERT_EQ(english.size(), 5);
    // Loading English switches month names, separators and the US month/day/year date order.
    EXPECT_EQ(english.mid(0, 3), (QStringList{"1,234.50", "Monday, 4. March", "3/4/2024"}));
    // Only the start of the date-time is fixed, since the English time text may carry more after
    // the minutes.
    EXPECT_TRUE(english[3].startsWith("3/4/2024 9:05")) << english[3].toStdString();
    EXPECT_EQ(english[4], "0.25");
    platform::Translation::clear();
    QLocale::setDefault(system);
}

TEST(ReportLayout, ParagraphsOfAnyLengthWrapIntoTheirBox)
{
    TextStyle style;
    style.wordWrap = true;
    // Qt's own width of a whole paragraph overflows past about 360,000 letters at 10 pt.
    for (const qsizetype length : {qsizetype(300000), qsizetype(500000), qsizetype(700000), qsizetype(2000000)}) {
        SCOPED_TRACE(length);
        QString paragraph;
        paragraph.reserve(length + 16);
        for (int word = 0; paragraph.size() < length; ++word)
            paragraph += QStringLiteral("Wort%1 ").arg(word % 1000);
        paragraph.truncate(length);
        const QStringList lines = layoutLines(paragraph, style, 80);
        // At least one line for every 60 letters, so the paragraph really is split rather than
        // measured as one line.
        ASSERT_GT(lines.size(), length / 60) << "one line per box width, about 40 letters";
        qsizetype letters = 0;
        for (const QString& line : lines) {
            letters += line.size() + 1;
            if (textWidthMm(line, style) > 80.0 + 1e-6)
                FAIL() << "too wide: " << line.left(80).toStdString();
        }
        // Rejoining with blanks must give back every word of the paragraph.
        EXPECT_EQ(lines.join(u' ').simplified(), paragraph.simplified());
    }
}

TEST(ReportLayout, HugeValueShowsWhatFitsItsBoxAndTheRestIsNeverLaidOut)
{
    ReportTemplate t = squarePage();
    band(t, BandKind::MasterData, 10,
         {text("Zeile", "[Text]", {0, 0, 80, 5}), text("Spalte", "[Zeilen]", {0, 5, 80, 5})});
    // 100 million letters on one line, and 200,000 short lines in the other field.
    const QString huge(100 * 1000 * 1000, u'x');
    QString manyLines;
    for (int i = 0; i < 200000; ++i)
        manyLines += QStringLiteral("Zeile %1\n").arg(i);
    MemoryDataSource rows("Liste", {"Text", "Zeilen"});
    rows.appendRow({huge, manyLines});

    const PreparedReport r = prepare(t, {&rows});
    ASSERT_EQ(r.pageCount(), 1);
    const QStringList one = linesOf(r, "Zeile");
    // A fixed, non-growing box keeps one cut line with an ellipsis, far shorter than the value.
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].endsWith(QStringLiteral("…")));
    EXPECT_LT(one[0].size(), 1000);
    EXPECT_LE(textWidthMm(one[0], TextStyle{}), 79.0 + 1e-6);
    const QStringList cut = linesOf(r, "Spalte");
    ASSERT_EQ(cut.size(), 1);
    // The many-line value is cut after its first line.
    EXPECT_EQ(cut[0], QStringLiteral("Zeile 0…"));

    QTemporaryDir dir;
    QString error;
    // The cut result must also export to PDF.
    EXPECT_TRUE(exportPdf(r, dir.filePath("gross.pdf"), &error)) << error.toStdString();
}

// Counts the reads of its fields: a band's texts are evaluated one by one.
class CountingSource : public MemoryDataSource {
public:
    using MemoryDataSource::MemoryDataSource;
    std::optional<QVariant> value(const QString& field) const override
    {
        ++reads;
        return MemoryDataSource::value(field);
    }
    // mutable because value() is const but must count each read.
    mutable int reads = 0;
};

TEST(ReportLayout, LimitsHoldWhileOneBandIsFilled)
{
    // 600 growing texts of 100,000 letters in one band, and one huge wrapped text.
    ReportTemplate columns = squarePage();
    Band& wide = band(columns, BandKind::MasterData, 5);
    wide.canGrow = true;
    for (int c = 0; c < 600; ++c)
        wide.objects.append(text(QStringLiteral("T%1").arg(c), "[Text]", {(c % 20) * 4.0, 0, 4, 5}, true));
    ReportTemplate single = squarePage();
    band(single, BandKind::MasterData, 5, {text("T", "[Text]", {0, 0, 80, 5}, true)}).canGrow = true;
    QString words;
    for (int i = 0; words.size() < 100000; ++i)
        words += QStringLiteral("Wort%1 ").arg(i);
    QString huge;
    huge.reserve(100 * 1000 * 1000);
    // Whole copies of the word text are appended until the next one would pass 100 million
    // letters.
    while (huge.size() < 100 * 1000 * 1000 - words.size())
        huge += words;

    const struct {
        const char* what;
        const ReportTemplate& report;
        const QString& value;
        qint64 maxBytes;
        qint64 maxMilliseconds;
        const char* reason;
    } cases[] = {
        {"600 texts past the memory limit", columns, words, 8 * 1024 * 1024, 600000, "mehr als 8 MB Speicher"},
        {"600 texts past the time limit", columns, words, qint64(1) << 40, 300, "länger als 0.3 Sekunden"},
        {"a huge text past the memory limit", single, huge, 8 * 1024 * 1024, 600000, "mehr als 8 MB Speicher"},
        {"a huge text past the time limit", single, huge, qint64(1) << 40, 300, "länger als 0.3 Sekunden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingSource rows("Liste", {"Text"});
        rows.appendRow({c.value});
        PrepareOptions options;
        options.maxBytes = c.maxBytes;
        options.maxMilliseconds = c.maxMilliseconds;
        PreparedReport r;
        QString error;
        EXPECT_FALSE(prepareReport(c.report, {&rows}, {}, options, r, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        if (&c.report == &columns) {
            // Fewer than 300 field reads out of 600 objects shows the band stopped filling once a
            // limit was passed.
            EXPECT_LT(rows.reads, 300) << "the band stops filling when a limit is passed";
        }
    }
}

// Without a format, sums print whole when their result is whole and with the decimals they need
// otherwise. Averages of whole numbers print two decimals. MIN and MAX print like the column value
// itself, e.g. 1000 without grouping. Text numbers are summed as numbers, and the average of only
// a null prints empty.
TEST(ReportLayout, TotalsWithoutFormatPrintAsTheirColumn)
{
    const struct {
        const char* what;
        QVariantList values;
        const char* expression;
        const char* printed;
    } cases[] = {
        {"sum of whole numbers", {1000, 35}, "[SUM(Wert)]", "1.035"},
        {"sum of decimals that is whole", {10000.0, 5.0}, "[SUM(Wert)]", "10.005"},
        {"sum of decimals", {1.5, 2.25, 1000.0}, "[SUM(Wert)]", "1.003,75"},
        {"sum of numbers as text", {"1.5", "2"}, "[SUM(Wert)]", "3,5"},
        {"average of whole numbers", {1, 2, 5, 3, 2, 4}, "[AVG(Wert)]", "2,83"},
        {"average of whole numbers that is whole", {2, 4}, "[AVG(Wert)]", "3,00"},
        {"average of one-place decimals", {1.5, 2.1}, "[AVG(Wert)]", "1,8"},
        {"average of nothing", {QVariant()}, "[AVG(Wert)]", ""},
        {"a format of its own", {1, 2, 5, 3, 2, 4}, "[AVG(Wert):0.000]|[SUM(Wert):0.0]", "2,833|17,0"},
        {"count, least and greatest", {1000, 2.5}, "[COUNT(Wert)]|[MIN(Wert)]|[MAX(Wert)]", "2|2,5|1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = squarePage();
        band(t, BandKind::MasterData, 5, {text("Wert", "[Wert]", {0, 0, 80, 5})});
        band(t, BandKind::ReportSummary, 5, {text("Summe", QString::fromUtf8(c.expression), {0, 0, 80, 5})});
        MemoryDataSource rows("Liste", {"Wert"});
        for (const QVariant& v : c.values)
            rows.appendRow({v});
        const PreparedReport r = prepare(t, {&rows});
        // pages.value(0) returns an empty page if none was made, so a missing page fails the
        // comparison instead of crashing.
        EXPECT_EQ(r.pages.value(0).texts(BandKind::ReportSummary), QStringList{QString::fromUtf8(c.printed)});
    }
    // The object's own format counts like one in the brackets.
    ReportTemplate t = squarePage();
    band(t, BandKind::MasterData, 5, {text("Wert", "[Wert]", {0, 0, 80, 5})});
    ReportObject formatted = text("Summe", "[AVG(Wert)]", {0, 0, 80, 5});
    // The object format is used for the total when the brackets carry none.
    formatted.displayFormat = "0.0000";
    band(t, BandKind::ReportSummary, 5, {formatted});
    MemoryDataSource rows("Liste", {"Wert"}, {{1}, {2}, {2}});
    // The average of 1, 2, 2 is 5/3, printed with four decimals as 1,6667.
    EXPECT_EQ(prepare(t, {&rows}).pages.value(0).texts(BandKind::ReportSummary), QStringList{"1,6667"});
}
