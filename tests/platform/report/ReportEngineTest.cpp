/*
 * Runs the report engine against a test database that is filled once per suite with orders, parts
 * and the links between them. Each test builds fresh master and detail queries, binds them to an
 * engine that holds the orders template, and checks the pages that prepare() lays out. An
 * after-scroll callback keeps the detail query in step with its master, so each master move
 * reopens the parts of that order. Later tests reuse the prepared report for PDF export and
 * printing, save and reload the template through a file, and compare footer and summary totals
 * with the same figures computed in SQL.
 */
#include "ReportTesting.h"

#include "platform/db/Query.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplateFile.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QPrinter>

using namespace reporttest;
using platform::Query;

namespace {

// These bytes are stored as order 1's picture blob and are also compared with the picture the
// engine places, so both sides call this with the same arguments.
QByteArray jpegBytes()
{
    return imageBytes({16, 8}, QColor(0, 128, 255), "JPEG");
}

// Orders with their parts on a square page: page header and footer of 8 mm
// leave 64 mm. Every band kind is present; details 2 and 3 stay unbound.
ReportTemplate ordersTemplate()
{
    ReportTemplate t = squarePage();
    band(t, BandKind::ReportTitle, 10, {text("Titel", "[#Title]", {0, 0, 80, 8})});
    band(t, BandKind::PageHeader, 8, {text("Kopf", "[Standort]", {0, 0, 80, 6})});
    // printOnEveryPage repeats this header at the top of every page that continues the orders, so
    // "Aufträge" appears on all three pages in the first test.
    band(t, BandKind::MasterHeader, 6, {text("AuftragKopf", "Aufträge", {0, 0, 80, 6})}).printOnEveryPage = true;
    ReportObject picture;
    picture.type = ObjectType::Picture;
    picture.name = "Foto";
    picture.rect = {70, 0, 10, 8};
    picture.imageField = "Auftrag.picture";
    // The name Auftrag lets other bands qualify master fields, such as Auftrag.picture here and
    // Auftrag.id in the part header, which gives "Teile zu 3" under order 3.
    band(t, BandKind::MasterData, 8,
         {text("Auftrag", "[id]: [partbezeichnung] vom [erstellt_date:dd.mm.yyyy]", {0, 0, 70, 8}), picture})
        .name = "Auftrag";
    // Record_count is an engine variable, not a field; SetUp sets it from the order count, so this
    // footer reads "Aufträge: 3".
    band(t, BandKind::MasterFooter, 6, {text("AuftragFuss", "Aufträge: [Record_count]", {0, 0, 80, 6})});
    band(t, BandKind::Detail1Header, 6, {text("TeilKopf", "Teile zu [Auftrag.id]", {0, 0, 80, 6})}).printOnEveryPage =
        true;
    // [#Line] counts rows within the current detail. In the footer it still holds the last number,
    // so order 1's footer reads "12 Teile".
    band(t, BandKind::Detail1Data, 5, {text("Teil", "[#Line]. [bezeichnung] x [menge]", {0, 0, 80, 5})});
    band(t, BandKind::Detail1Footer, 5, {text("TeilFuss", "[#Line] Teile", {0, 0, 80, 5})});
    for (BandKind kind : {BandKind::Detail2Header, BandKind::Detail2Data, BandKind::Detail2Footer,
                          BandKind::Detail3Header, BandKind::Detail3Data, BandKind::Detail3Footer})
        band(t, kind, 5, {text("Nie", "ungebunden", {0, 0, 80, 5})});
    band(t, BandKind::PageFooter, 8, {text("Fuss", "Seite [#Page] von [#Pages]", {0, 2, 80, 6})});
    band(t, BandKind::ReportSummary, 8, {text("Ende", "Ende nach [#Pages] Seiten", {0, 0, 80, 8})});
    return t;
}

class ReportEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite fills the database once and no test writes to it afterwards. Names cycle by
        // (id - 1) % 3, so part 12 gets index 2, Sicherungsbolzen, which the first test expects as
        // the twelfth row.
        db = std::make_unique<TestDatabase>("ReportEngine");
        // Twelve parts under three names (a part is booked once per order).
        for (int id = 1; id <= 12; ++id)
            db->exec(QStringLiteral("insert into teile (id, bezeichnung) values (%1, '%2')")
                         .arg(id)
                         .arg(QStringList{"Stütze", "Traverse", "Sicherungsbolzen"}.at((id - 1) % 3)));
        // Orders are inserted through parameters so the date-time and the blob are bound as typed
        // values.
        Query insert(&db->connection());
        insert.sql().add("insert into mandate (id, partbezeichnung, erstellt_date, picture)");
        insert.sql().add("values (:id, :name, :date, :picture)");
        const char* names[] = {"Rahmen verbogen", "Ankerschraube lose", "Fußplatte gerissen"};
        for (int id = 1; id <= 3; ++id) {
            insert.setParam("id", id);
            insert.setParam("name", QString::fromUtf8(names[id - 1]));
            insert.setParam("date", QDateTime(QDate(2024, 5, id), QTime(8, 0)));
            // Only order 1 gets JPEG bytes; orders 2 and 3 store an empty blob, which the first
            // test expects to produce an empty picture.
            insert.paramByName("picture").setAsBlob(id == 1 ? jpegBytes() : QByteArray());
            insert.execSql();
        }
        // Order 1 has 12 parts, order 2 none, order 3 three.
        for (int i = 0; i < 12; ++i)
            db->exec(QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values (1, %1, %2)")
                         .arg(i + 1)
                         .arg(i + 1));
        for (int i = 0; i < 3; ++i)
            db->exec(QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values (3, %1, 1)").arg(i + 1));
        // Orders 101-140 for the totals: 0 to 3 parts each, some amounts NULL.
        for (int id = 101; id <= 140; ++id) {
            // These orders have no date or picture, and the order query in SetUp keeps only ids
            // below 100, so they appear only in the totals test.
            db->exec(QStringLiteral("insert into mandate (id, partbezeichnung) values (%1, 'Summen')").arg(id));
            // id % 4 gives 0 to 3 parts: 101 gets one and 104 none. When id % 5 is 0, the first
            // amount is NULL, so 105 and 125 each have a single NULL amount. Otherwise the amount
            // is (id*7 + j) % 9; for 101 that is 707 % 9 = 5.
            for (int j = 0; j < id % 4; ++j)
                db->exec(QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values (%1, %2, %3)")
                             .arg(id)
                             .arg(j + 1)
                             .arg(id % 5 == 0 && j == 0 ? QStringLiteral("NULL") : QString::number((id * 7 + j) % 9)));
        }
    }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        // Both queries are rebuilt for each test, so no test inherits another test's position or
        // parameter.
        orders = std::make_unique<Query>(&db->connection());
        orders->setName("ZQuery_Mandate");
        orders->sql().add("select id, partbezeichnung, erstellt_date, picture from mandate where id < 100 order by id");
        parts = std::make_unique<Query>(&db->connection());
        parts->setName("ZQuery_MandatePartList");
        parts->sql().add("select t.bezeichnung, mp.menge from mandatparts mp");
        parts->sql().add("join teile t on t.id = mp.part_id where mp.mandat_id = :mid order by mp.id");
        // The detail follows its master the way the data module's lists do.
        orders->setAfterScroll([this](platform::DataSet& master) {
            // Closing before :mid changes makes the reopen run the parts query again for the new
            // master id.
            parts->close();
            parts->setParam("mid", master.fieldByName("id").asInteger());
            parts->open();
        });
        orders->open();

        engine.setTemplate(ordersTemplate());
        engine.clearVariables();
        engine.setVariable("Standort", "Köln-Süd");
        // This is read after open, so it counts the three orders below 100.
        engine.setVariable("Record_count", orders->recordCount());
        engine.bindMaster(orders.get());
        engine.bindDetail(1, parts.get());
        // Detail 2 gets no dataset; the first test expects its bands to yield no text on any page.
        engine.bindDetail(2, nullptr);
        // The brackets here stay literal: the first test expects [#Title] to print this string
        // unchanged.
        engine.setTitle("Karvex: Reparatur Auftrag (Liste) - [Liste]");
    }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Query> orders;
    std::unique_ptr<Query> parts;
    // It is declared after the queries, so it is destroyed before them while it still holds the
    // pointers bound in SetUp.
    platform::report::ReportEngine engine;
};

std::unique_ptr<TestDatabase> ReportEngineTest::db;

}  // namespace

TEST_F(ReportEngineTest, PreparesMasterAndDetailFromTheDatabase)
{
    // The test starts off the first record to show that prepare() returns the master to where it
    // was.
    orders->moveTo(2);
    ASSERT_TRUE(engine.prepare());
    const PreparedReport& r = engine.prepared();
    EXPECT_EQ(orders->recNo(), 2) << "the master is back on its record";

    // Page 1: title, order 1 and its first 6 parts. Page 2: parts 7-12 under the
    // repeated headers, their footer, orders 2 (no parts) and 3. Page 3: order 3's
    // parts, whose header did not fit with its first row, and the footers.
    ASSERT_EQ(r.pageCount(), 3);
    EXPECT_EQ(r.pages[0].texts(BandKind::ReportTitle), QStringList{"Karvex: Reparatur Auftrag (Liste) - [Liste]"});
    EXPECT_EQ(r.pages[0].texts(BandKind::MasterData), QStringList{"1: Rahmen verbogen vom 01.05.2024"});
    // Page 1 has 64 mm of body. The title (10), master header (6), order (8) and part header (6)
    // take 30 mm, which leaves room for six 5 mm parts; a seventh would need 65 mm.
    EXPECT_EQ(r.pages[0].texts(BandKind::Detail1Data).size(), 6);
    EXPECT_EQ(r.pages[0].texts(BandKind::Detail1Data).first(), "1. Stütze x 1");
    EXPECT_EQ(r.pages[1].texts(BandKind::Detail1Data).last(), "12. Sicherungsbolzen x 12");
    EXPECT_EQ(r.pages[1].texts(BandKind::Detail1Footer), QStringList{"12 Teile"});
    // Order 2 has no parts, so no part header or footer appears between it and order 3.
    EXPECT_EQ(r.pages[1].texts(BandKind::MasterData),
              (QStringList{"2: Ankerschraube lose vom 02.05.2024", "3: Fußplatte gerissen vom 03.05.2024"}));
    // Page 2 uses 6+6+30+5+8+8 = 63 mm, so order 3's 6 mm part header and its first 5 mm row move
    // to page 3 together.
    EXPECT_EQ(r.pages[2].texts(BandKind::Detail1Header), QStringList{"Teile zu 3"});
    EXPECT_EQ(r.pages[2].texts(BandKind::Detail1Data),
              (QStringList{"1. Stütze x 1", "2. Traverse x 1", "3. Sicherungsbolzen x 1"}));
    EXPECT_EQ(r.pages[2].texts(BandKind::Detail1Footer), QStringList{"3 Teile"});
    EXPECT_EQ(r.pages[2].texts(BandKind::MasterFooter), QStringList{"Aufträge: 3"});
    EXPECT_EQ(r.pages[2].texts(BandKind::ReportSummary), QStringList{"Ende nach 3 Seiten"});
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        // Only page 1 starts with the report title; it comes before the page header.
        EXPECT_EQ(bandOrder(r.pages[p]).first(), p == 0 ? BandKind::ReportTitle : BandKind::PageHeader);
        EXPECT_EQ(r.pages[p].texts(BandKind::PageHeader), QStringList{"Köln-Süd"});
        EXPECT_EQ(r.pages[p].texts(BandKind::MasterHeader), QStringList{"Aufträge"});
        EXPECT_EQ(r.pages[p].texts(BandKind::PageFooter), QStringList{QStringLiteral("Seite %1 von 3").arg(p + 1)});
        for (BandKind unbound : {BandKind::Detail2Header, BandKind::Detail2Data, BandKind::Detail3Data})
            EXPECT_TRUE(r.pages[p].texts(unbound).isEmpty());
    }
    EXPECT_EQ(r.pages[1].texts(BandKind::Detail1Header), QStringList{"Teile zu 1"}) << "repeated on page 2";
    expectNothingOverFooter(r, 82.0);

    // The picture comes from the blob of order 1; orders without one draw none.
    QList<QByteArray> pictures;
    // Boxes are gathered page by page in placement order, so the indices follow orders 1 to 3.
    for (const PreparedPage& page : r.pages)
        for (const PlacedBox& box : page.boxes)
            if (box.type == ObjectType::Picture)
                pictures.append(box.look->imageData);
    // There is one picture box per order, including orders without a blob.
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0], jpegBytes());
    EXPECT_TRUE(pictures[1].isEmpty());
}

TEST_F(ReportEngineTest, PdfAndPrintedPagesComeFromThePreparedReport)
{
    // This collects the messages the engine raises during the test; the count is checked at the
    // end.
    testsupport::ScriptedInteraction script;
    ASSERT_TRUE(engine.prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Aufträge.pdf");
    ASSERT_TRUE(engine.exportPdf(pdf));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    const QString text = runTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("3: Fußplatte gerissen vom 03.05.2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("Köln-Süd"));

    // Printing page list "1" of the three pages gives one page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath("gedruckt.pdf");
    printer.setOutputFileName(printed);
    // The single printed page still reads "Seite 1 von 3", because the page number and the total
    // come from the prepared report, not from the selection.
    ASSERT_TRUE(engine.print(printer, "1", 1));
    EXPECT_EQ(pdfPageCount(printed), 1);
    EXPECT_TRUE(runTool("pdftotext", {printed, "-"}).contains("Seite 1 von 3"));

    script.expectMessage("Die Seitenangabe \"x\" passt nicht zum Bericht mit 3 Seiten.");
    // A page list that cannot be read fails and raises exactly the expected message.
    EXPECT_FALSE(engine.print(printer, "x", 1));
    EXPECT_TRUE(script.messages().size() == 1);
}

TEST_F(ReportEngineTest, TemplateFilesLoadThroughTheEngineAndBrokenOnesAreRefused)
{
    testsupport::ScriptedInteraction script;
    QTemporaryDir dir;
    const QString path = dir.filePath("Auftragsliste.lrf");
    ASSERT_TRUE(engine.saveToFile(path));
    platform::report::ReportEngine other;
    ASSERT_TRUE(other.loadFromFile(path));
    EXPECT_EQ(other.fileName(), path);
    // Comparing the XML forms checks that every band and object survived saving and loading.
    EXPECT_EQ(reportTemplateToXml(other.reportTemplate()), reportTemplateToXml(ordersTemplate()));

    const QString broken = dir.filePath("kaputt.lrf");
    testsupport::writeFile(broken, "<karvex-report version=\"1\">\n  <band kind=\"masterData\" height=\"x\"/>\n</karvex-report>\n");
    script.expectMessageContaining("(Zeile 2, Spalte");
    EXPECT_FALSE(other.loadFromFile(broken));
    // A failed load keeps the earlier file name and template, so ReportSummary is still present.
    EXPECT_EQ(other.fileName(), path) << "the template loaded before stays";
    ASSERT_NE(other.reportTemplate().band(BandKind::ReportSummary), nullptr);

    // Preparing without a template fails quietly.
    platform::report::ReportEngine empty;
    EXPECT_FALSE(empty.prepare());
    // The count is still the one message from the broken file, so preparing without a template
    // adds none.
    EXPECT_EQ(script.messages().size(), 1u);
}

TEST_F(ReportEngineTest, TotalsPerDetailPageAndReportMatchTheDatabase)
{
    Query master(&db->connection());
    master.setName("Auftraege");
    master.sql().add("select id from mandate where id > 100 order by id");
    Query amounts(&db->connection());
    amounts.sql().add("select mandat_id, menge, menge * 1.25 as betrag from mandatparts");
    amounts.sql().add("where mandat_id > 100 order by mandat_id, id");
    master.open();
    amounts.open();
    // Here a master link limits the amounts to the current order, instead of an after-scroll
    // callback.
    amounts.setMasterLink(&master, "id", "mandat_id");

    ReportTemplate t = squarePage();
    band(t, BandKind::PageHeader, 5, {text("Kopf", "Seite [#Page]", {0, 0, 80, 5})});
    band(t, BandKind::MasterData, 5, {text("Auftrag", "[id]", {0, 0, 80, 5})}).name = "Auftrag";
    // The band names Auftrag and Teile let the page and report totals qualify fields as Auftrag.id
    // and Teile.menge.
    band(t, BandKind::Detail1Data, 4, {text("Menge", "[menge]", {0, 0, 80, 4})}).name = "Teile";
    // These aggregates cover only the current order's rows and start again for each order.
    band(t, BandKind::Detail1Footer, 5,
         {text("Summen", "[SUM(menge)]|[COUNT(menge)]|[AVG(menge):0.00]|[MIN(menge)]|[MAX(menge)]|"
                         "[SUM(betrag):#,##0.00]",
               {0, 0, 80, 5})});
    // The page footer sums the amounts and counts the orders placed on its own page.
    band(t, BandKind::PageFooter, 5, {text("Seite", "[SUM(Teile.menge)]|[COUNT(Auftrag.id)]", {0, 0, 80, 5})});
    band(t, BandKind::ReportSummary, 5,
         {text("Gesamt", "[SUM(Teile.menge)]|[COUNT(Teile.menge)]|[SUM(Teile.betrag):#,##0.00]|[COUNT(id)]|[MAX(id)]",
               {0, 0, 80, 5})});
    engine.setTemplate(t);
    // This drops the fixture's bindings before the totals queries are bound.
    engine.unbindAll();
    engine.bindMaster(&master);
    engine.bindDetail(1, &amounts);
    ASSERT_TRUE(engine.prepare()) << engine.prepareError().toStdString();
    const PreparedReport& r = engine.prepared();
    // At least three pages make the page totals cross page breaks.
    ASSERT_GE(r.pageCount(), 3);

    const QLocale de(QLocale::German);
    // This matches the engine's two-decimal masks in German, so 7.5 becomes "7,50"; a NULL gives
    // the fallback passed in.
    auto decimal = [&](const QVariant& v, const QString& none) {
        return v.isNull() ? none : de.toString(v.toDouble(), 'f', 2);
    };
    QStringList expected;
    Query sums(&db->connection());
    sums.sql().add("select sum(menge), count(menge), avg(menge), min(menge), max(menge), sum(menge * 1.25)");
    sums.sql().add("from mandatparts where mandat_id > 100 group by mandat_id order by mandat_id");
    // Grouping in SQL yields rows only for orders with parts, matching one footer per such order.
    // A SUM over no values shows 0 and SUM(betrag) shows "0,00", while AVG, MIN and MAX over only
    // NULLs stay empty.
    for (sums.open(); !sums.eof(); sums.next())
        expected.append(QStringList{sums.field(0).isNull() ? "0" : sums.field(0).asString(), sums.field(1).asString(),
                                    decimal(sums.field(2).asVariant(), ""), sums.field(3).asString(),
                                    sums.field(4).asString(), decimal(sums.field(5).asVariant(), "0,00")}
                            .join(u'|'));
    QStringList footers;
    for (const PreparedPage& page : r.pages)
        footers += page.texts(BandKind::Detail1Footer);
    EXPECT_EQ(footers, expected) << "one footer per order with parts";
    // Order 105's single NULL amount produces this row.
    EXPECT_TRUE(expected.contains("0|0||||0,00")) << "an order whose only amount is NULL";

    // A page's total is the sum of the amounts on that page.
    for (int p = 0; p < r.pageCount(); ++p) {
        SCOPED_TRACE(p + 1);
        int onPage = 0;
        for (const QString& amount : r.pages[p].texts(BandKind::Detail1Data))
            onPage += amount.toInt();
        // The order count per page comes from the order rows placed on that page, matching
        // COUNT(Auftrag.id).
        const QString orders = QString::number(r.pages[p].texts(BandKind::MasterData).size());
        EXPECT_EQ(r.pages[p].texts(BandKind::PageFooter), QStringList{QString::number(onPage) + u'|' + orders});
    }

    Query total(&db->connection());
    total.sql().add("select sum(menge), count(menge), sum(menge * 1.25),");
    // COUNT(id) in the summary counts every master row above 100, with or without parts (40), and
    // MAX(id) is checked against the highest id, 140.
    total.sql().add("(select count(*) from mandate where id > 100), (select max(id) from mandate)");
    total.sql().add("from mandatparts where mandat_id > 100");
    total.open();
    const QStringList summary{total.field(0).asString(), total.field(1).asString(),
                              decimal(total.field(2).asVariant(), ""), total.field(3).asString(),
                              total.field(4).asString()};
    EXPECT_EQ(r.pages.last().texts(BandKind::ReportSummary), QStringList{summary.join(u'|')});
}
