/*
 * Exercises the expert tab of the user manager form: uploading, downloading and removing training
 * certificates, size limits, rows deleted behind the form's back, the expert on/off switch and the
 * hint beside it, training status texts, deleting an expert and the training dialog. The fixture
 * creates one user with an expert record. `openExperts` opens the manager, switches to the expert
 * tab and puts the expert query on that record before running each test body.
 * `ScriptedInteraction` supplies the queued file choices, message answers and dialog actions, and
 * most tests end by checking that none are left unused. Results are read back straight from the
 * database with `db->scalar`, not from the form's queries.
 */
#include "UserManagerFixture.h"

#include "admin/Schulung.h"

#include "support/TestFiles.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCryptographicHash>
#include <QRandomGenerator>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class UserManagerExperts : public UserManagerFixture {
protected:
    void SetUp() override
    {
        UserManagerFixture::SetUp();
        // The first and last names "A" and "B" turn up later as "A_B" in the proposed download
        // name and as „A B“ in the delete question.
        user = addUser("pruefer", "account = 1, vorname = 'A', nachname = 'B'");
        expert = addExpert(user, 0);
    }
    // Reads the stored flag directly, so it shows what the form actually committed rather than
    // what its cached query holds.
    int expertActive() { return db->scalar(QStringLiteral("select ex_active from experts where id = %1").arg(expert)).toInt(); }
    QString trainingValue(int id, const QString& column)
    {
        // `coalesce` turns SQL NULL into the text 'NULL' so every result compares as one string.
        // The column is pasted in unquoted, which lets callers pass expressions such as
        // `length(fanlage)` or a `concat`.
        return db->scalar(QStringLiteral("select coalesce(%1, 'NULL') from schulungen where id = %2").arg(column).arg(id)).toString();
    }
    void openExperts(ScriptedInteraction& ui, const std::function<void(TUserManagerForm&)>& inside)
    {
        openManager(ui, [&](TUserManagerForm& f) {
            f.PageControl->setCurrentWidget(f.TabSheet_Experts);
            // A failed `ASSERT_TRUE` returns only from this lambda, so `inside` is skipped when
            // the expert row cannot be found.
            ASSERT_TRUE(f.ZQuery_Experts.locate("exid", expert));
            inside(f);
        });
    }
    // A failed locate is recorded as fatal but ends only this helper; the calling test body keeps
    // running.
    static void selectTraining(TUserManagerForm& f, int sid) { ASSERT_TRUE(f.ZQuery_Schulungen.locate("sid", sid)); }

    int user = 0;
    int expert = 0;
};

TEST_F(UserManagerExperts, CertificatesGoInAndOutByteForByteAndSwitchTheExpert)
{
    const int first = addTraining(user, "Stapler", 0, "sdatum = '2021-03-02'");
    platform::Query name(&db->connection());
    name.sql().add("update schulungen set name = :name where id = :id");
    name.setParam("name", QStringLiteral("Stapler/Kran\\Lager\t"));
    name.setParam("id", first);
    name.execSql();
    const int second = addTraining(user, "Regal", -1);
    QByteArray pdf = "%PDF-1.4\n";
    for (int i = 0; i < 200000; ++i)
        pdf.append(char(QRandomGenerator::global()->bounded(256)));
    const QString in = programDir_ + "zertifikat.pdf";
    testsupport::writeFile(in, pdf);
    testsupport::writeFile(programDir_ + "leer.pdf", {});
    const QString out = programDir_ + "zurueck.pdf";
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        selectTraining(f, first);
        EXPECT_FALSE(f.ToolButton_ExpertDisable->isEnabled()) << "no counted training yet";
        EXPECT_TRUE(f.ToolButton_SchulungAddFile->isEnabled());
        EXPECT_FALSE(f.ToolButton_SchulungDownloadFile->isEnabled());

        // Choosing the empty file must produce the message and leave fanlage NULL.
        ui.expectOpenFile(programDir_ + "leer.pdf").expectMessage("Die Datei ist leer; es wurde nichts gespeichert.");
        f.ToolButton_SchulungAddFile->click();
        EXPECT_EQ(trainingValue(first, "length(fanlage)"), "NULL");

        ui.expectOpenFile(in);
        f.ToolButton_SchulungAddFile->click();
        EXPECT_EQ(trainingValue(first, "confirm"), "-1");
        EXPECT_EQ(expertActive(), 1) << "the first counted training activates the expert";
        // The list is reloaded after the upload but must stay on the same training.
        EXPECT_EQ(f.ZQuery_Schulungen.fieldByName("sid").asInteger(), first) << "the list keeps its row";
        EXPECT_TRUE(f.ToolButton_SchulungDownloadFile->isEnabled());
        EXPECT_TRUE(f.ToolButton_ExpertDisable->isEnabled());
        EXPECT_EQ(f.ToolButton_ExpertDisable->toolTip(), "Experte aktiv - dekativieren");

        ui.expectSaveFile(out);
        f.ToolButton_SchulungDownloadFile->click();
        // The entry before the last recorded call is taken as the save-file request, whose
        // proposed name and filter are checked below.
        const auto& request = ui.calls().at(ui.calls().size() - 2).file;
        EXPECT_EQ(request.proposedName, QStringLiteral("%1-A_B-Stapler_Kran_Lager_(02.03.2021).pdf").arg(first));
        EXPECT_EQ(request.filter, "PDF (Portable Data Format) - [PDF]|*.pdf");
        EXPECT_EQ(ui.openedDocuments(), QStringList{out});
        EXPECT_EQ(testsupport::readFile(out), pdf);

        // A second counted training: removing one certificate keeps the expert active.
        selectTraining(f, second);
        ui.expectOpenFile(in);
        f.ToolButton_SchulungAddFile->click();
        f.ToolButton_SchulungRemoveFile->click();
        // Removing the certificate clears fanlage but leaves confirm at -1.
        EXPECT_EQ(trainingValue(second, "concat(coalesce(length(fanlage), 'NULL'), '|', confirm)"), "NULL|-1");
        EXPECT_EQ(expertActive(), 1);
        selectTraining(f, first);
        f.ToolButton_SchulungRemoveFile->click();
        // With both files gone, no training counts any more: confirm -1 without a file is not
        // enough.
        EXPECT_EQ(expertActive(), 0) << "no counted training left";
        EXPECT_FALSE(f.ToolButton_ExpertDisable->isEnabled());

        // A cancelled file choice must leave the training untouched.
        ui.expectFileCancel();
        f.ToolButton_SchulungAddFile->click();
        EXPECT_EQ(trainingValue(first, "length(fanlage)"), "NULL");
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerExperts, LargeCertificatesAreStoredWholeOrRefusedBeforeTheServerSeesThem)
{
    const int training = addTraining(user, "Groß", 1);
    // Seed 7 makes the 60 MiB content repeatable. `fillRange` takes a count of 32-bit words, hence
    // size / 4.
    QByteArray big(60 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    const QString in = programDir_ + "gross.pdf";
    testsupport::writeFile(in, big);
    // Zero bytes travel escaped, two bytes each: too much for the server's packet limit.
    const QString zeros = programDir_ + "nullen.pdf";
    // 40 MiB of zeros becomes about 80 MiB once escaped. That is refused, while the 60 MiB random
    // file is accepted.
    testsupport::writeFile(zeros, QByteArray(40 * 1024 * 1024, '\0'));
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        selectTraining(f, training);
        ui.expectOpenFile(zeros).expectMessage("Die Datei ist zu groß für die Datenbank; es wurde nichts gespeichert.");
        f.ToolButton_SchulungAddFile->click();
        EXPECT_EQ(trainingValue(training, "length(fanlage)"), "NULL");
        ui.expectOpenFile(in);
        f.ToolButton_SchulungAddFile->click();
    });
    // Comparing MD5 on the server with the local hash proves the whole file was stored, without
    // reading 60 MiB back.
    EXPECT_EQ(db->scalar(QStringLiteral("select md5(fanlage) = '%1' from schulungen where id = %2")
                             .arg(QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()))
                             .arg(training))
                  .toInt(),
              1);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerExperts, TrainingDeletedElsewhereIsReportedAndChangesNothing)
{
    const int training = addTraining(user, "Regal", 0);
    const QString in = programDir_ + "zertifikat.pdf";
    testsupport::writeFile(in, "%PDF-1.4");
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        selectTraining(f, training);
        // The row disappears after it was selected, so the upload finds a stale training. It must
        // report this, refresh the list and insert nothing.
        db->exec(QStringLiteral("delete from schulungen where id = %1").arg(training));
        ui.expectOpenFile(in).expectMessage("Die Schulung ist nicht mehr vorhanden; die Liste wurde aktualisiert.");
        f.ToolButton_SchulungAddFile->click();
        EXPECT_TRUE(f.ZQuery_Schulungen.isEmpty());
        EXPECT_FALSE(f.ToolButton_SchulungEdit->isEnabled());
    });
    EXPECT_EQ(expertActive(), 0);
    EXPECT_EQ(db->scalar("select count(*) from schulungen").toInt(), 0);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerExperts, SwitchButtonNeedsCountedTrainingsAndAnActiveUser)
{
    // A training with confirm 1 counts on its own, so the switch starts enabled with the
    // "inactive" tooltip.
    addTraining(user, "Regal", 1);
    const int off = addUser("aus", "account = 1, disact = 1");
    const int offExpert = addExpert(off, 1);
    addTraining(off, "Regal", 1);
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        EXPECT_EQ(f.ToolButton_ExpertDisable->toolTip(), "Experte inaktiv - aktivieren");
        f.ToolButton_ExpertDisable->click();
        EXPECT_EQ(expertActive(), 1);
        f.ToolButton_ExpertDisable->click();
        EXPECT_EQ(expertActive(), 0);
        // Moving to another expert refreshes the switch. The user "aus" has disact = 1, so the
        // switch is disabled and shows the neutral tooltip.
        ASSERT_TRUE(f.ZQuery_Experts.locate("exid", offExpert));
        EXPECT_FALSE(f.ToolButton_ExpertDisable->isEnabled());
        EXPECT_EQ(f.ToolButton_ExpertDisable->toolTip(), "Experte aktivieren/deaktivieren");
        // Filter index 1 lists both "aus" (user deactivated) and "pruefer" (switched back off
        // above).
        f.ComboBox_ExpertFilter->setCurrentIndex(1);
        QStringList shown = shownLogins(f.ZQuery_Experts);
        shown.sort();
        EXPECT_EQ(shown, QStringList({"aus", "pruefer"})) << "inactive or deactivated";
    });
}

// The switch's hint stays its own; beside a disabled switch stands what it lacks.
TEST_F(UserManagerExperts, ADisabledSwitchSaysBesideItWhatItNeeds)
{
    const int waiting = addTraining(user, "Regal", -1);
    const int confirmedUser = addUser("bestaetigt", "account = 1");
    const int confirmedExpert = addExpert(confirmedUser, 0);
    addTraining(confirmedUser, "Regal", 1);
    const int off = addUser("aus", "account = 1, disact = 1");
    const int offExpert = addExpert(off, 1);
    addTraining(off, "Regal", 1);
    const QString in = programDir_ + "zertifikat.pdf";
    testsupport::writeFile(in, "%PDF-1.4");
    const QString needsTraining = "Braucht eine Schulung mit Datei oder eine bestätigte Schulung";
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        // Checks the switch state, the hint text and the label's visibility together. The label
        // stays visible even when its text is empty.
        const auto shows = [&f](bool enabled, const QString& needs) {
            EXPECT_EQ(f.ToolButton_ExpertDisable->isEnabled(), enabled);
            EXPECT_EQ(f.Label_ExpertSwitchNeeds->text(), needs);
            EXPECT_TRUE(f.Label_ExpertSwitchNeeds->isVisible());
        };
        shows(false, needsTraining);
        EXPECT_EQ(f.ToolButton_ExpertDisable->toolTip(), "Experte aktivieren/deaktivieren");
        selectTraining(f, waiting);
        ui.expectOpenFile(in);
        // Uploading a file to the waiting training makes it count, which enables the switch and
        // clears the hint.
        f.ToolButton_SchulungAddFile->click();
        shows(true, {});
        ASSERT_TRUE(f.ZQuery_Experts.locate("exid", confirmedExpert));
        shows(true, {});
        ASSERT_TRUE(f.ZQuery_Experts.locate("exid", offExpert));
        shows(false, "Braucht einen Benutzer, der nicht deaktiviert ist");
        EXPECT_EQ(f.ToolButton_ExpertDisable->toolTip(), "Experte aktivieren/deaktivieren");
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerExperts, StatusTextsAndExpiredTrainingsStayAsTheyAre)
{
    const int never = addTraining(user, "Ewig", 1, "expired = NULL, sdatum = '2024-05-01'");
    const int internal = addTraining(user, "Intern", -1, "cancelexpired = 0, sdatum = '2024-04-01'");
    const int expired = addTraining(user, "Alt", 2, "cancelexpired = 1, sdatum = '2024-03-01', fanlage = 'pdf'");
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        // Each row gives the status text expected for one training and whether edit and delete are
        // allowed. Only the expired training is locked.
        const struct {
            int sid;
            QString status;
            bool editable;
        } rows[] = {
            {never, "verfällt nie", true},
            {internal, "gültig bis 01.03.2026 | oder mindestens eine interne Prüfung im Zeitraum", true},
            {expired, "abgelaufen seit 01.03.2026 | oder mindestens eine externe Prüfung im Zeitraum", false},
        };
        for (const auto& row : rows) {
            selectTraining(f, row.sid);
            EXPECT_EQ(f.Label_Status->text(), row.status);
            EXPECT_EQ(f.ToolButton_SchulungEdit->isEnabled(), row.editable);
            EXPECT_EQ(f.ToolButton_SchulungDelete->isEnabled(), row.editable);
        }
        // The loop ends on the expired training: it has a file (fanlage = 'pdf') that can be
        // downloaded but not removed.
        EXPECT_TRUE(f.ToolButton_SchulungDownloadFile->isEnabled()) << "an expired certificate can still be shown";
        EXPECT_FALSE(f.ToolButton_SchulungRemoveFile->isEnabled());
        // The slots are called directly, bypassing the disabled buttons. No dialog or message is
        // queued, so the handlers themselves must refuse.
        f.ToolButton_SchulungEditClick();  // nothing: no dialog expected
        f.ToolButton_SchulungDeleteClick();
        // Sorted by sdatum descending: 2024-05-01, 2024-04-01, 2024-03-01.
        EXPECT_EQ(shownLogins(f.ZQuery_Schulungen, "name"), QStringList({"Ewig", "Intern", "Alt"})) << "newest first";
        EXPECT_EQ(f.DBText_LastSeminar->text(), "01.05.2024");

        selectTraining(f, internal);
        // The internal training is editable, so deleting it goes through with no confirmation
        // queued.
        f.ToolButton_SchulungDelete->click();
        EXPECT_EQ(shownLogins(f.ZQuery_Schulungen, "name"), QStringList({"Ewig", "Alt"}));
    });
    EXPECT_EQ(db->scalar("select count(*) from schulungen").toInt(), 2);
}

TEST_F(UserManagerExperts, CountsClosedInspectionsAndDeletingTheLastExpertHidesTheTab)
{
    addTraining(user, "Regal", 1);
    // Only status 2 and validity 1 count. That gives intern = 1 (row 1, typ 0) and extern = 2
    // (rows 2 and 3, typ 1). Row 4 has status 1 and row 5 has validity 0.
    db->exec("insert into kontrollen (id, locid, typ, status) values (1, 1, 0, 2), (2, 1, 1, 2), (3, 1, 1, 2), (4, 1, 0, 1), "
             "(5, 1, 1, 2)");
    db->exec(QStringLiteral("insert into kontrollusers (kontroll_id, users_id, validity) values "
                            "(1, %1, 1), (2, %1, 1), (3, %1, 1), (4, %1, 1), (5, %1, 0)").arg(user));
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        // The first delete is answered No and must change nothing. The second is answered Yes.
        ui.expectMessage("Möchten Sie den Experten „A B“ und alle seine Schulungen löschen?", Answer::No)
            .expectMessage("Möchten Sie den Experten „A B“ und alle seine Schulungen löschen?", Answer::Yes);
        EXPECT_EQ(f.ZQuery_Experts.fieldByName("intern").asInteger(), 1);
        EXPECT_EQ(f.ZQuery_Experts.fieldByName("extern").asInteger(), 2);
        EXPECT_EQ(f.GroupBox_ExpertList->title(), "1 Datensatz");
        f.SpeedButton_DeleteExperte->click();
        EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_Experts);
        f.SpeedButton_DeleteExperte->click();
        // Deleting the only expert switches to the user tab and hides the expert tab.
        EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_User);
        EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.TabSheet_Experts)));
    });
    // The expert and all its trainings are gone, while the user row itself stays.
    EXPECT_EQ(db->scalar("select count(*) from experts").toInt() + db->scalar("select count(*) from schulungen").toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from users where id = %1").arg(user)).toInt(), 1);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManagerExperts, TrainingsAreAddedAndEditedThroughTheDialog)
{
    const int training = addTraining(user, "Regal", 1);
    ScriptedInteraction ui;
    openExperts(ui, [&](TUserManagerForm& f) {
        // The form is created with `f` as its parent, so `f` owns it.
        new TSchulungForm(&f);
        ui.expectDialog([](QDialog& d) {
            auto& s = static_cast<TSchulungForm&>(d);
            s.DateTimePicker->setDate(QDate(2023, 6, 1));
            s.Edit_Name->setText("Kran");
            s.BitBtn1->click();
        }, "SchulungForm");
        f.ToolButton_SchulungNew->click();
        // expert_id holds the user id, not the expert id. The expiry falls one year after sdatum
        // (2023-06-01 to 2024-06-01), and a new training starts with confirm -1.
        EXPECT_EQ(db->scalar(QStringLiteral("select concat(expert_id, '|', sdatum, '|', expired, '|', confirm) from schulungen "
                                            "where name = 'Kran'")).toString(),
                  QStringLiteral("%1|2023-06-01|2024-06-01|-1").arg(user));
        selectTraining(f, training);
        ui.expectDialog([](QDialog& d) {
            auto& s = static_cast<TSchulungForm&>(d);
            EXPECT_EQ(s.Edit_Name->text(), "Regal");
            s.Edit_Name->setText("Regal neu");
            s.BitBtn1->click();
        }, "SchulungForm");
        // A double-click opens the same dialog filled with the selected training.
        f.DBGrid_Schulung->dblClick();
        // Saving an edit resets confirm from 1 to -1.
        EXPECT_EQ(trainingValue(training, "concat(name, '|', confirm)"), "Regal neu|-1");
        // The dialog's shared ids are back at -1 once it has closed.
        EXPECT_EQ(SchulungEditID, -1);
        EXPECT_EQ(SchulungExpertID, -1);
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
