/*
 * Drives the training dialog through scripted interaction on the user-manager test database. The
 * fixture tests open it with ShowSchulungForm, act on its widgets inside the script while it is
 * shown, and then check the schulungen row it left behind. SetUp builds a dialog after the base
 * fixture, and TearDown destroys it before the base fixture goes. The date test calls the static
 * helpers directly, without the fixture.
 */
#include "UserManagerFixture.h"

#include "admin/Schulung.h"

#include "support/StableLayout.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using testsupport::ScriptedInteraction;

namespace {

class Schulung : public UserManagerFixture {
protected:
    void SetUp() override
    {
        UserManagerFixture::SetUp();
        dialog = std::make_unique<TSchulungForm>();
    }
    void TearDown() override
    {
        dialog.reset();
        UserManagerFixture::TearDown();
    }
    // Opens the dialog for the training (or a new one of the user), runs `inside` and hands back the result.
    int run(ScriptedInteraction& ui, int editId, int expertId, const std::function<void(TSchulungForm&)>& inside)
    {
        // The script is registered under the dialog's object name before the modal call, so it
        // runs while the dialog is shown. The cast relies on that dialog being a TSchulungForm.
        ui.expectDialog([&](QDialog& d) { inside(static_cast<TSchulungForm&>(d)); }, "SchulungForm");
        // An editId of -1 opens a new training for expertId; the tests pass -1 as the expert when
        // they edit an existing id. The value returned is the dialog's result, which is 1 after a
        // successful save.
        return ShowSchulungForm(editId, expertId);
    }
    QString stored(int id)
    {
        // concat_ws drops NULL arguments, so expired goes through coalesce to keep all five
        // fields. A row reads as start|expiry|cancelexpired|confirm|name.
        return db->scalar(QStringLiteral("select concat_ws('|', sdatum, coalesce(expired, 'NULL'), cancelexpired, confirm, name) "
                                         "from schulungen where id = %1").arg(id)).toString();
    }
    std::unique_ptr<TSchulungForm> dialog;
};

TEST_F(Schulung, NewTrainingWithTheDefaultsAndItsChecks)
{
    const int expert = addUser("pruefer", "account = 1");
    addExpert(expert, 0);
    ScriptedInteraction ui;
    const int result = run(ui, -1, expert, [&](TSchulungForm& s) {
        // Queued first, because the first OK with an empty name raises this message.
        ui.expectMessage("Bitte geben Sie eine Bezeichnung ein");
        EXPECT_EQ(s.windowTitle(), "Schulung bearbeiten");
        EXPECT_EQ(s.ComboBox_Expired->currentText(), "1 Jahr");
        EXPECT_EQ(s.ComboBox_Expired->itemText(3), "3 Jahre");
        EXPECT_EQ(s.DateTimePicker->date(), QDate::currentDate());
        EXPECT_TRUE(s.ComboBox_Oder->isEnabled());
        s.BitBtn1->click();
        // The refused OK keeps the dialog open with the focus on the empty name field.
        EXPECT_EQ(s.focusWidget(), s.Edit_Name);
        EXPECT_TRUE(s.isVisible());
        s.Edit_Name->setText(QStringLiteral("Regalprüfung \"DIN\" 😀"));
        s.DateTimePicker->setDate(QDate::currentDate().addDays(1));  // OK without leaving the box
        s.BitBtn1->click();
    });
    EXPECT_EQ(result, 1);
    const QDate today = QDate::currentDate();
    // The row starts today although the picker was set to tomorrow, so OK clamps a future date
    // just as leaving the box does. The default one-year validity gives today plus one year, and
    // cancelexpired and confirm are both stored as -1.
    EXPECT_EQ(stored(db->scalar("select max(id) from schulungen").toInt()),
              QStringLiteral("%1|%2|-1|-1|Regalprüfung \"DIN\" 😀")
                  .arg(today.toString(Qt::ISODate), today.addYears(1).toString(Qt::ISODate)));
    EXPECT_EQ(db->scalar("select expert_id from schulungen").toInt(), expert);
    // Both globals are back at -1 once the dialog has returned.
    EXPECT_EQ(SchulungEditID, -1);
    EXPECT_EQ(SchulungExpertID, -1);

    // Cancel stores nothing; a date after today becomes today when the box is left.
    run(ui, -1, expert, [&](TSchulungForm& s) {
        s.DateTimePicker->setDate(today.addDays(3));
        s.DateTimePickerExit();
        EXPECT_EQ(s.DateTimePicker->date(), today);
        EXPECT_EQ(s.DateTimePicker->minimumDate(), QDate(1900, 1, 1));
        s.Edit_Name->setText("x");
        // The changed name makes cancel ask first; Yes discards the changes.
        ui.expectMessage("Änderungen verwerfen?", platform::Answer::Yes);
        s.BitBtn2->click();
    });
    // Only the row from the first save exists.
    EXPECT_EQ(db->scalar("select count(*) from schulungen").toInt(), 1);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(Schulung, StoredTrainingsOpenWithTheirValidityAndSaveAgain)
{
    const int expert = addUser("pruefer", "account = 1");
    // Each row is stored directly, then reopened and saved with OK unchanged. Validity is the
    // combo index that the stored span selects, and alternative is cancelexpired plus one: 0 gives
    // index 1, 1 gives 2 and -1 gives 0, which is also disabled when expired is NULL.
    const struct {
        const char* sdatum;
        const char* expired;
        int cancelexpired;
        int validity;  // entry shown
        int alternative;
        bool alternativeEnabled;
        const char* savedAgain;
    } rows[] = {
        {"2024-02-29", "'2025-02-28'", 0, 1, 1, true, "2024-02-29|2025-02-28|0|-1"},
        {"2021-03-01", "'2024-03-01'", 1, 3, 2, true, "2021-03-01|2024-03-01|1|-1"},
        {"2020-06-15", "NULL", -1, 0, 0, false, "2020-06-15|NULL|-1|-1"},
    };
    ScriptedInteraction ui;
    for (const auto& row : rows) {
        // expired is spliced in unquoted because the row text carries its own quotes or NULL.
        db->exec(QStringLiteral("insert into schulungen (expert_id, name, sdatum, expired, cancelexpired, confirm) "
                                "values (%1, 'T', '%2', %3, %4, 1)")
                     .arg(expert)
                     .arg(row.sdatum, row.expired)
                     .arg(row.cancelexpired));
        const int id = db->scalar("select max(id) from schulungen").toInt();
        run(ui, id, -1, [&](TSchulungForm& s) {
            EXPECT_EQ(s.ComboBox_Expired->currentIndex(), row.validity) << row.sdatum;
            EXPECT_EQ(s.ComboBox_Oder->currentIndex(), row.alternative) << row.sdatum;
            EXPECT_EQ(s.ComboBox_Oder->isEnabled(), row.alternativeEnabled) << row.sdatum;
            s.BitBtn1->click();
        });
        // Saving again keeps start, expiry and cancelexpired, but resets confirm from 1 to -1.
        EXPECT_EQ(stored(id), QString::fromLatin1(row.savedAgain) + "|T");
    }
}

TEST_F(Schulung, NeverExpiresClearsTheAlternative)
{
    ScriptedInteraction ui;
    run(ui, -1, 1, [&](TSchulungForm& s) {
        // Never expires (index 0) resets the alternative to index 0 and disables it. Choosing a
        // validity again enables it.
        s.ComboBox_Oder->setCurrentIndex(2);
        s.ComboBox_Expired->setCurrentIndex(0);
        EXPECT_EQ(s.ComboBox_Oder->currentIndex(), 0);
        EXPECT_FALSE(s.ComboBox_Oder->isEnabled());
        s.ComboBox_Expired->setCurrentIndex(2);
        EXPECT_TRUE(s.ComboBox_Oder->isEnabled());
        ui.expectMessage("Änderungen verwerfen?", platform::Answer::Yes);
        s.BitBtn2->click();
    });
}

TEST(SchulungDates, ExpiryAndValidityAreInverse)
{
    // One year from a leap day ends on the last day of February, and zero years gives a null date.
    EXPECT_EQ(TSchulungForm::ExpiryDate(QDate(2024, 2, 29), 1), QDate(2025, 2, 28));
    EXPECT_EQ(TSchulungForm::ExpiryDate(QDate(2024, 2, 29), 0), QDate());
    // ValidityYears turns each computed expiry back into its year count, including the leap-day
    // and year-end starts.
    for (int years : {1, 2, 3})
        for (const QDate start : {QDate(2024, 2, 29), QDate(2021, 3, 1), QDate(2023, 12, 31)})
            EXPECT_EQ(TSchulungForm::ValidityYears(start, TSchulungForm::ExpiryDate(start, years)), years);
}

TEST_F(Schulung, ChoosingAValidityMovesNoField)
{
    const int anna = addUser("akruse", "account = 1");
    addExpert(anna, 1);
    ScriptedInteraction ui;
    run(ui, -1, anna, [](TSchulungForm& f) {
        // An empty text means that no field changes position when a choice box changes.
        EXPECT_EQ(testsupport::fieldsMovedByChoices(f).toStdString(), "");
        // done(Rejected) closes the dialog without the cancel button, so no discard question is
        // queued.
        f.done(QDialog::Rejected);
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
