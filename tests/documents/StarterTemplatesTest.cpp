#include "DocumentsFixture.h"

#include "support/StarterTemplates.h"

#include <QComboBox>
#include <QPushButton>

using testsupport::ScriptedInteraction;

// The starter templates of the repository, each prepared against its kind's lists and written
// as PDF. With KARVEX_TEMPLATE_PDF_DIR set the PDFs are kept there for a look.
class StarterTemplatesTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        seedRows();
        openLists();
    }
};

TEST_F(StarterTemplatesTest, EveryStarterTemplatePrintsTheFieldsOfItsKind)
{
    const int inbox = db->scalar("select min(id) from inbox").toInt();
    const int order = db->scalar("select min(id) from mandate").toInt();
    const int list = db->scalar("select min(id) from statuslisten").toInt();
    const int audit = db->scalar("select min(id) from kontrollen").toInt();
    struct Case {
        int kind;
        int entry;
        int record;
        const char* name;
        QStringList expected;
    };
    const Case cases[] = {
        {1000, 0, inbox, "Eingang Report",
         {QStringLiteral("Schadensmeldung Nr. %1").arg(inbox), "Hochregal Süd", "Rahmenstütze 90", "Stütze verbogen", "Rot", "notwendig"}},
        {1000, 1, inbox, "Eingang Liste",
         {"Eingang: Schadensmeldungen", "Stütze verbogen", "Traverse gelöst", "Anfahrschutz fehlt", "Anzahl der Meldungen: 3"}},
        {1100, 0, audit, "Kontrolle Report",
         {"Prüfbericht: externe Kontrolle", "Regalprüfung Köhler GmbH", "Jörg Weiß", "01.05.2024", "05.2025", "Grete Grün",
          "Prüfung ohne Beanstandung der Böden", "Rahmenstütze 90", "Reparatur", "wartet auf Beräumung", "Mängel gesamt: 3"}},
        {1100, 1, audit, "Kontroll Liste", {"Kontrollen", "Regalprüfung Köhler GmbH", "abgeschlossen", "Kontrollen: 1 Anlagen geprüft: 1 Mängel: 3"}},
        {1400, 0, order, "Reparatur Auftrag",
         {QStringLiteral("Reparaturauftrag Nr. %1").arg(order), "Stütze verbogen", "Rahmenstütze 90", "Stützen", "Beräumung notwendig",
          "gemeldet", "Teile gesamt: 2"}},
        {1400, 1, order, "Auftrags Liste",
         {"Reparaturaufträge", "Rot", "Orange", "Grün", "wartet auf Beräumung", "Rahmenstütze 90 (Stützen)", "Aufträge: 3 Teile gesamt: 9"}},
        {1500, 0, list, "Status Report",
         {QStringLiteral("Meldeliste Nr. %1: Beräumung notwendig").arg(list), "gemeldet", "Hochregal Süd", "Rahmenstütze 90",
          "Stützen", "Aufträge: 3 Fächer gesamt: 6"}},
        {1500, 1, list, "Status Meldungen", {"Meldelisten", "Beräumung notwendig", "Reparatur durchgeführt", "Listen: 2 Einträge gesamt: 4"}},
        {1600, 0, order, "Beräumungs Auftrag",
         {QStringLiteral("Beräumungsauftrag Nr. %1").arg(order), "Hochregal Süd", "Rahmenstütze 90", "wartet auf Beräumung",
          "Fächer geräumt und gesperrt"}},
        {1600, 1, order, "Beräumungs Liste", {"Beräumungsliste", "Hochregal Süd", "Rahmenstütze 90", "Aufträge: 3 Fächer zu räumen: 6"}},
    };
    const QString keep = qEnvironmentVariable("KARVEX_TEMPLATE_PDF_DIR");
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        testsupport::installStarterTemplate(*db, incDir(), site, c.kind, c.kind + (c.entry == 0 ? 10 : 20), name);
        const QString target = programDir_ + name + ".pdf";
        ScriptedInteraction ui;
        showDialog(ui, c.kind, c.record, {}, [&](TDruckenDialogForm& f) {
            f.ComboBox_GroupName->setCurrentIndex(c.entry);
            ASSERT_EQ(f.TemplateName(), name);
            ui.expectSaveFile(target);
            f.BitBtn_PDF->click();
        });
        ASSERT_TRUE(QFileInfo::exists(target)) << c.name;
        const QString text = pdfText(target).simplified();
        for (const QString& part : c.expected)
            EXPECT_TRUE(text.contains(part)) << c.name << ": " << part.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("Standort: Werk Süd")) << c.name;
        EXPECT_TRUE(text.contains("Seite 1 von")) << c.name;
        // Every reference of the template resolved: none stands in the PDF as written.
        const QString source = QString::fromUtf8(readFile(templateDir() + name + ".lrf"));
        QRegularExpressionMatchIterator refs = QRegularExpression(R"(\[[^\[\] ][^\[\]]*\])").globalMatch(source);
        int count = 0;
        while (refs.hasNext()) {
            const QString ref = refs.next().captured();
            ++count;
            EXPECT_FALSE(text.contains(ref)) << c.name << ": " << ref.toStdString() << " did not resolve";
        }
        EXPECT_GT(count, 8) << c.name;
        if (!keep.isEmpty())
            QFile::copy(target, keep + u'/' + name + ".pdf");
    }
}
