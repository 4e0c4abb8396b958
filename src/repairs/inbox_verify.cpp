// The verifier's way through the damage report dialog: an order, a mark for later, or deletion.
#include "repairs/inbox.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairsUi.h"
#include "repairs/inbox_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "documents/uMainMailSystem.h"

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The values are indices into ComboBox_Validet's items, so the order of those items has to match,
// with index 0 being the empty choice.
enum VerifyChoice { NoChoice = 0, ToRepair = 1, ToObservation = 2, MarkForLater = 3, DeleteRecord = 4 };

}  // namespace

bool TInBoxForm::verify()
{
    const int choice = ComboBox_Validet->currentIndex();
    // An index of -1 (nothing selected) and 0 both count as no choice.
    if (choice <= NoChoice) {
        refuse(rschooseoption, ComboBox_Validet);
        return false;
    }
    const bool toOrder = choice == ToRepair || choice == ToObservation;
    // An order needs a part chosen by id and a non-blank part text. After the refusal, the part
    // button's handler runs so one can be picked.
    if (toOrder && (m_partId < 0 || Edit_Bauteil->text().trimmed().isEmpty())) {
        refuse(rschoosepart, Edit_Bauteil);
        ToolButton_AddPartClick();
        return false;
    }
    if (toOrder && SelectedCode(ComboBox_Risiko) == 0) {
        refuse(rschooserisk, ComboBox_Risiko);
        return false;
    }
    if (toOrder && SelectedCode(ComboBox_Empty) == 0) {
        refuse(rschooseempty, ComboBox_Empty);
        return false;
    }
    // The report as it is now, locked: of two workstations verifying it at once, the second finds
    // it gone.
    bool stale = false;
    // A new report has no row to lock. stale is true only while lockStoredReport runs, so a throw
    // from the lock leaves it true and refused shows the report as it is now. A refusal thrown
    // later, such as an existing order, leaves it false.
    auto lockReport = [&] {
        if (!hasStoredReport())
            return;
        stale = true;
        lockStoredReport(m_readVerify);
        stale = false;
    };
    auto refused = [&] {
        if (stale)
            answerStaleReport(m_readVerify);
        return false;
    };

    if (toOrder) {
        const int listCode = ComboBox_Validet->currentData().toInt();
        // Lock, duplicate check, new order and removal of the report all run in one RunWrite; when
        // it reports failure, nothing here goes on.
        const bool made = RunWrite([&] {
            lockReport();
            if (MandateExists())
                throw StaleRecord(rsorderexists);
            InsertMandate(listCode);
            deleteStoredReport();
        });
        if (!made)
            return refused();
        const int emptying = SelectedCode(ComboBox_Empty);
        // Only a repair order whose clearing is necessary or done goes on the matching open status
        // list. An order without an id is left off.
        if (listCode == RepairCodes::ListRepair
            && (emptying == RepairCodes::EmptyingNecessary || emptying == RepairCodes::EmptyingDone)) {
            if (InboxOrderID > 0)
                PutOnOpenStatusList(emptying == RepairCodes::EmptyingNecessary ? RepairCodes::ListTypeClearingNeeded
                                                                              : RepairCodes::ListTypeClearingDone,
                                    InboxOrderID);
        }
        // A report's id counter is reset only once the order stands; its failure is only a note.
        ResetInboxAutoIncrement();
        // A new report never had an id, so its note names only the order.
        ShowStatusNote(InboxEditID > 0 ? rsreportmadeorder.text().arg(InboxEditID).arg(InboxOrderID)
                                       : rsnewreportmadeorder.text().arg(InboxOrderID));
    } else if (choice == MarkForLater) {
        // A stored report is rewritten and set back to status 0. A new one is inserted instead,
        // and storedReportId then gives the inserted id for the note.
        const bool saved = RunWrite([&] {
            lockReport();
            if (hasStoredReport()) {
                UpdateInboxReport();
                SetInboxStatus();
            } else {
                InsertInboxReport();
            }
        });
        if (!saved)
            return refused();
        // The mail goes out only when MailDue says one is due for the inbox mail code.
        if (documents::MailDue(MailCodes::Inbox))
            SendInboxMail(5);
        ShowStatusNote(rsreportmarked.text().arg(storedReportId()));
    } else if (choice == DeleteRecord) {
        if (platform::interaction().confirm(askedOfReport(rsreallydelete))) {
            if (!RunWrite([&] {
                    lockReport();
                    deleteStoredReport();
                }))
                return refused();
            // The counter reset comes after the write, because its statement commits by itself.
            ResetInboxAutoIncrement();
            // Deleting a new report removed no row, so no note is shown.
            if (InboxEditID > 0)
                ShowStatusNote(rsreportdeleted.text().arg(InboxEditID));
        }
    }
    done(ResultSaved);
    return true;
}

// Finds an open order (status at most 2) for the same location, installation, row, level and part
// that already covers every bin of the report. The level is the position text's first character.
// For the position "A10", an order at "A10 A11" matches, but for "A1" it does not, since bins are
// compared whole.
bool TInBoxForm::MandateExists()
{
    const QString position = Panel_Position->text();
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select m.id, m.position from mandate m")
            << QStringLiteral("where m.locid = :locid and m.anlage_id = :anlage_id and m.row_id = :row_id")
            << QStringLiteral("and m.level = :level and m.bauteil_id = :bauteil_id and m.status <= 2");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("anlage_id"), SelectedCode(ComboBox_Anlage));
    q.setParam(QStringLiteral("row_id"), SelectedCode(ComboBox_Rows));
    q.setParam(QStringLiteral("level"), position.left(1));
    q.setParam(QStringLiteral("bauteil_id"), m_partId);
    q.open();
    for (q.first(); !q.eof(); q.next())
        if (InboxPositions::ContainsBins(q.fieldByName(QStringLiteral("position")).asString(), position))
            return true;
    return false;
}

// Only repair orders take a clearing state from ComboBox_Empty; observation orders always start as
// OrderNoClearing.
void TInBoxForm::InsertMandate(int listCode)
{
    WaitCursor wait;
    const bool repair = listCode == RepairCodes::ListRepair;
    int status = RepairCodes::OrderNoClearing;
    if (repair && SelectedCode(ComboBox_Empty) == RepairCodes::EmptyingNecessary)
        status = RepairCodes::OrderClearingOrdered;
    else if (repair && SelectedCode(ComboBox_Empty) == RepairCodes::EmptyingDone)
        status = RepairCodes::OrderClearingDone;

    // The user's active inspection goes to repair orders, and to observation orders unless its
    // Osva is 2, in which case kontroll_id stays null. Only without an active inspection is the
    // stored report's own kontroll_id taken, if above 0.
    QVariant inspection;
    if (CurrentUser.ActiveInspectionId > 0) {
        if (repair || CurrentUser.ActiveInspectionOsva != 2)
            inspection = CurrentUser.ActiveInspectionId;
    } else if (hasStoredReport() && ZQuery_Report.fieldByName(QStringLiteral("kontroll_id")).asInteger() > 0) {
        inspection = ZQuery_Report.fieldByName(QStringLiteral("kontroll_id")).asInteger();
    }

    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("insert into mandate (locid, vlist, anlage_id, row_id, group_id, bay_index, position, level,")
            << QStringLiteral("bins, bincount, bauteil_id, partbezeichnung, ticket, risiko, emptying, beschreibung, plaintext,")
            << QStringLiteral("picture, status, kontroll_id, erstellt_date, erstellt_user)")
            << QStringLiteral("values (:locid, :vlist, :anlage_id, :row_id, :group_id, :bay_index, :position, :level,")
            << QStringLiteral(":bins, :bincount, :bauteil_id, :partbezeichnung, :ticket, :risiko, :emptying, :beschreibung, :plaintext,")
            << QStringLiteral(":picture, :status, :kontroll_id, :erstellt_date, :erstellt_user)");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("vlist"), listCode);
    bindReportValues(q);
    // The picture is bound only when one is shown and a chosen file's bytes were kept; otherwise
    // null is written.
    q.setParam(QStringLiteral("picture"), m_pictureShown && !m_pictureBytes.isEmpty() ? QVariant(m_pictureBytes) : QVariant());
    q.setParam(QStringLiteral("status"), status);
    q.setParam(QStringLiteral("kontroll_id"), inspection);
    if (hasStoredReport()) {
        // An order made from a stored report keeps that report's creation date and author; a new
        // report gets now and the current user.
        q.setParam(QStringLiteral("erstellt_date"), ZQuery_Report.fieldByName(QStringLiteral("erstellt_date")).asVariant());
        q.setParam(QStringLiteral("erstellt_user"), ZQuery_Report.fieldByName(QStringLiteral("erstellt_user")).asVariant());
    } else {
        q.setParam(QStringLiteral("erstellt_date"), QDateTime::currentDateTime());
        q.setParam(QStringLiteral("erstellt_user"), CurrentUser.Id);
    }
    q.execSql();
    // The new order's id is read on the same connection right after the insert. An id of 0 or
    // less, or a new report, ends the method here.
    InboxOrderID = DataModul->ZConnection.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
    if (InboxOrderID <= 0 || !hasStoredReport())
        return;
    // The order carries the report's stored picture whenever the report had one.
    const QByteArray stored = ZQuery_Report.fieldByName(QStringLiteral("picture")).asBytes();
    // The stored picture is copied by a separate update on the new order's row.
    if (!stored.isEmpty())
        UpdateReportPicture(QStringLiteral("mandate"), InboxOrderID, stored);
}

// Writes a picture to one row; an empty array is stored as null.
void TInBoxForm::UpdateReportPicture(const QString& table, int recordId, const QByteArray& picture)
{
    // The table is one of two fixed names, never a text from outside.
    if (table != QLatin1String("mandate") && table != QLatin1String("inbox"))
        throw platform::DbError(QStringLiteral("UpdateReportPicture: ") + table);
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update ") + table + QStringLiteral(" set picture = :picture where id = :id");
    q.setParam(QStringLiteral("picture"), picture.isEmpty() ? QVariant() : QVariant(picture));
    q.setParam(QStringLiteral("id"), recordId);
    q.execSql();
}

void TInBoxForm::deleteStoredReport()
{
    // Only an edited report has a row; for a new one nothing is deleted.
    if (InboxEditID <= 0)
        return;
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("delete from inbox where id = :id");
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.execSql();
}

void TInBoxForm::ResetInboxAutoIncrement()
{
    // Any remaining row keeps the counter as it is.
    if (DataModul->ZConnection.scalar(QStringLiteral("select count(*) from inbox")).toInt() != 0)
        return;
    try {
        DataModul->ZConnection.exec(QStringLiteral("ALTER TABLE inbox AUTO_INCREMENT = 1"));
    } catch (const platform::DbError& e) {
        // A failed reset is shown to the user and not thrown, so the caller goes on as if it had
        // worked.
        platform::interaction().error(rscounternotreset.text() + QStringLiteral("\n\r") + e.message());
    }
}

// The delete comes first, so the count inside ResetInboxAutoIncrement sees the row gone.
void TInBoxForm::DeleteInboxReport()
{
    deleteStoredReport();
    ResetInboxAutoIncrement();
}

void TInBoxForm::SetInboxStatus()
{
    platform::Query q(&DataModul->ZConnection);
    // Sets the report back to status 0 and records who changed its status and when.
    q.sql() << QStringLiteral("update inbox set status = 0, laststatus_user = :userid, laststatus_date = :now where id = :id");
    q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    // The row is addressed by InboxEditID, so this only touches a report that was opened for
    // editing.
    q.setParam(QStringLiteral("id"), InboxEditID);
    q.execSql();
}
