// The inspections page's button states and its own commands: delete, add, edit, print, the
// stored report and the remarks.
#include "inspections/umaintabkontrollen.h"

#include "inspections/InspectionsUi.h"
#include "inspections/KontrollClosed.h"
#include "inspections/KontrollClosed_resstrings.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabkontrollen_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"

#include "documents/DruckenDialog.h"

#include "platform/db/Query.h"
#include "platform/files/Paths.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/Interaction.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <stdexcept>

using namespace umaintabkontrollen;

// Deletes one inspection and its dependent rows inside one RunWrite call on the main connection,
// and returns RunWrite's result. StaleRecord is thrown inside the write when the inspection is
// gone, already closed, or has an order. In those cases no delete statement runs.
bool DeleteKontrolleRows(int kid)
{
    platform::Connection& c = DataModul->ZConnection;
    return RunWrite(c, [&] {
        platform::Query check(&c);
        // The row lock keeps the status read here valid until the deletes below are done, so the
        // inspection cannot be closed in between.
        check.sql() << QStringLiteral("select k.status from kontrollen k where k.id = :kid for update");
        check.setParam(QStringLiteral("kid"), kid);
        check.open();
        if (check.isEmpty() || check.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed)
            throw StaleRecord();
        // An order given for the inspection meanwhile keeps it.
        platform::Query orders(&c);
        // The shared lock holds any matching order rows for the rest of the write. Only an empty
        // result lets the delete go on.
        orders.sql() << QStringLiteral("select m.id from mandate m where m.kontroll_id = :kid lock in share mode");
        orders.setParam(QStringLiteral("kid"), kid);
        orders.open();
        if (!orders.isEmpty())
            throw StaleRecord();
        // Dependent rows go first and the inspection row last. Inbox entries are kept and only
        // lose their link to the inspection.
        for (const char* sql : {"update inbox set kontroll_id = NULL where kontroll_id = :kid",
                                "delete from kontrollanlagen where kontroll_id = :kid",
                                "delete from kontrollusers where kontroll_id = :kid", "delete from kontrollen where id = :kid"}) {
            // Each statement runs as its own query, bound to the same :kid value.
            platform::Query q(&c, QLatin1String(sql));
            q.setParam(QStringLiteral("kid"), kid);
            q.execSql();
        }
    });
}

// With the default text and kid 42, the name has the form Kontrolle_42_dd.MM.yyyy - hh.mm.ss.pdf.
// The time uses dots instead of colons, which Windows file names cannot hold.
QString KontrollPdfFileName(int kid, const QDateTime& now)
{
    return rsaudit.text() + u'_' + QString::number(kid) + u'_' + now.date().toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral(" - ") + now.time().toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".pdf");
}

// With the default texts and kid 42, this gives Kontrollen - (42) - Anmerkungen.rtf. The name
// holds no time, so one inspection always gets the same name.
QString KontrollAnmerkungFileName(int kid)
{
    return rsaudits.text() + QStringLiteral(" - (") + QString::number(kid) + QStringLiteral(") - ") + rsanmerkungen.text()
           + QStringLiteral(".rtf");
}

// The add button depends only on the user's right. Every other inspection button and the company
// fields go off, and the orders list is hidden. enableButtons calls this first and then switches
// on what applies.
void MainTabKontrollen::DisableKontrollenButtons()
{
    ToolButton_KontrollenAdd->setEnabled(hasRight());
    for (QWidget* w : std::initializer_list<QWidget*>{
             ToolButton_KontrollenEdit, ToolButton_KontrollenDelete, ToolButton_KontrollenDone, ToolButton_KontrollenPrint,
             ToolButton_ViewPDF, ToolButton_KontrollAnlageAdd, ToolButton_KontrollAnlageDelete,
             ToolButton_KontrollenExpertAdd, ToolButton_KontrollenExpertDelete, ToolButton_KontrollenExpertValidity,
             ToolButton_KontrollenExternSave, ToolButton_KontrollenExternClear, ToolButton_KontrolleAnmerkungOffice,
             ToolButton_ViewKontrollDetails, ToolButton_PrintKontrollDetails, Edit_Firma, Edit_FirmaMitarbeiter,
             ListBox_FirmaMitarbeiter})
        w->setEnabled(false);
    showOrdersList(false);
}

// The enabling part of the inspection handler; the detail handlers have run before it.
void MainTabKontrollen::enableButtons()
{
    // Switched off before the early returns, so it stays off while either query is not open.
    ToolButton_KontrolleAnmerkungOffice->setEnabled(false);
    // With a query not open, the other controls keep their current state.
    if (!m_kontrollen.active() || !m_users.active())
        return;
    if (m_kontrollen.isEmpty()) {
        DisableKontrollenButtons();
        return;
    }
    // Starting from the all-off state, each step below only switches controls on.
    DisableKontrollenButtons();
    const bool closed = currentStatus() == KontrollCodes::Closed;
    const bool staffRow = !m_users.isEmpty();
    // A staff row counts as unconfirmed when its validity field is 0. With no staff row, the
    // confirm button stays off.
    const bool unconfirmed = staffRow && m_users.fieldByName(QStringLiteral("validity")).asInteger() == 0;
    // A closed inspection takes no confirmation, whatever the user's rights.
    ToolButton_KontrollenExpertValidity->setEnabled(unconfirmed && !closed);
    // Without the right, only print, the document view and the confirm button can come on.
    if (hasRight()) {
        const int status = currentStatus();
        ToolButton_KontrollAnlageAdd->setEnabled(!closed);
        ToolButton_KontrollenExpertAdd->setEnabled(!closed);
        // On only when the inspection has stored remarks.
        ToolButton_KontrolleAnmerkungOffice->setEnabled(!m_kontrollen.fieldByName(QStringLiteral("anmerkung")).isNull());
        ToolButton_KontrollAnlageDelete->setEnabled(!closed && m_anlagen.active() && !m_anlagen.isEmpty());
        ToolButton_KontrollenExpertDelete->setEnabled(!closed && staffRow);

        // The company fields and their buttons apply only to external inspections that are not
        // closed. Save and clear also need a company name or at least one listed employee.
        const bool external = m_kontrollen.fieldByName(QStringLiteral("typ")).asInteger() == KontrollCodes::External;
        const bool firmData = !Edit_Firma->text().isEmpty() || ListBox_FirmaMitarbeiter->count() > 0;
        for (QWidget* w : std::initializer_list<QWidget*>{Edit_Firma, Edit_FirmaMitarbeiter, ListBox_FirmaMitarbeiter})
            w->setEnabled(external && !closed);
        ToolButton_KontrollenExternSave->setEnabled(external && !closed && firmData);
        ToolButton_KontrollenExternClear->setEnabled(external && !closed && firmData);

        ToolButton_KontrollenEdit->setEnabled(!closed);
        // Delete needs an inspection that is not closed and has no loaded orders; this mirrors the
        // order check that DeleteKontrolleRows makes in the database.
        ToolButton_KontrollenDelete->setEnabled(!closed && m_orders.recordCount() == 0);
        // Closing is offered only while the status is InWork.
        ToolButton_KontrollenDone->setEnabled(status == KontrollCodes::InWork);
    }
    // Print needs only a selected inspection, with or without the right.
    ToolButton_KontrollenPrint->setEnabled(true);
    // The document button needs a stored report in fanlage, the field that ViewKontrollPDF writes
    // out.
    ToolButton_ViewPDF->setEnabled(!m_kontrollen.fieldByName(QStringLiteral("fanlage")).isNull());
}

// Runs when the site query moves. Both site buttons go off and come back only for a selected
// inspection that is not closed and a user with the right; delete also needs a site row.
void MainTabKontrollen::ZQuery_KontrollAnlagenAfterScroll()
{
    ToolButton_KontrollAnlageAdd->setEnabled(false);
    ToolButton_KontrollAnlageDelete->setEnabled(false);
    if (!inspectionSelected() || !hasRight() || currentStatus() == KontrollCodes::Closed)
        return;
    ToolButton_KontrollAnlageAdd->setEnabled(true);
    ToolButton_KontrollAnlageDelete->setEnabled(m_anlagen.active() && !m_anlagen.isEmpty());
}

// The same pattern for the staff query. Confirming a staff row needs no right, only an unconfirmed
// row of an inspection that is not closed.
void MainTabKontrollen::ZQuery_KontrollusersAfterScroll()
{
    ToolButton_KontrollenExpertAdd->setEnabled(false);
    ToolButton_KontrollenExpertDelete->setEnabled(false);
    ToolButton_KontrollenExpertValidity->setEnabled(false);
    if (!inspectionSelected() || currentStatus() == KontrollCodes::Closed)
        return;
    const bool staffRow = m_users.active() && !m_users.isEmpty();
    ToolButton_KontrollenExpertAdd->setEnabled(hasRight());
    ToolButton_KontrollenExpertDelete->setEnabled(hasRight() && staffRow);
    ToolButton_KontrollenExpertValidity->setEnabled(staffRow
                                                    && m_users.fieldByName(QStringLiteral("validity")).asInteger() == 0);
}

// Deletes the selected inspection's rows without asking; with nothing selected, it does nothing.
void MainTabKontrollen::DeleteKontrolle()
{
    if (inspectionSelected())
        DeleteKontrolleRows(currentKid());
}

void MainTabKontrollen::ToolButton_KontrollenDeleteClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    // The confirmation text takes the inspection id for %1.
    if (!inspectionSelected() || !platform::interaction().confirm(rsreallydeleteaudit.text().arg(currentKid())))
        return;
    // After the delete, sites, staff, inspections and the whole tab are read again, so no grid
    // keeps rows of the removed inspection.
    DeleteKontrolle();
    RefreshKontrollAnlagen();
    RefreshKontrollUsers();
    RefreshKontrollen();
    RefreshKontrollenTab();
}

// Opens the inspection dialog for `kid` (-1 for a new one); true when it stored.
static bool execKontrolleForm(int kid)
{
    // The dialog gets the id through the shared KontrolleEditID, so it must be set before the
    // dialog runs.
    KontrolleEditID = kid;
    return platform::interaction().execDialog(KontrolleDialog()) == TKontrolleForm::ResultStored;
}

void MainTabKontrollen::ToolButton_KontrollenAddClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (!execKontrolleForm(-1))
        return;
    // The tab is read again first, so the new row is in the query before locate moves to the row
    // with id KontrolleResultID.
    RefreshKontrollenTab();
    m_kontrollen.locate(QStringLiteral("kid"), KontrolleResultID);
}

void MainTabKontrollen::ToolButton_KontrollenEditClick()
{
    // Unlike add, this checks for a selected inspection before checking the right. Nothing is
    // refreshed when the dialog does not store.
    if (!inspectionSelected())
        return;
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (execKontrolleForm(currentKid()))
        RefreshKontrollenTab();
}

void MainTabKontrollen::ToolButton_KontrollenPrintClick()
{
    if (!inspectionSelected())
        return;
    // The id is read before the dialog's queries are opened, and is then used to narrow the print
    // rows to this inspection.
    const int kid = currentKid();
    // The print copy in the closing dialog's queries: the page's rows (site, dates, id search),
    // without the type and orders filters.
    TKontrollClosedForm& copy = KontrollClosedDialog();
    copy.OpenKontrollenPrintQueries(DateTimePicker1->date(), DateTimePicker2->date(),
                                    KontrollSearchId(Edit_KontrollenFilterID->text()));
    platform::Query& list = copy.ZQuery_Kontrollen;
    // locate puts the cursor on the row first. The filter, for example kid = 42, then leaves only
    // that row for the report.
    list.locate(QStringLiteral("kid"), kid);
    list.setFilter(QStringLiteral("kid = ") + QString::number(kid));
    list.setFiltered(true);

    // printCopy lives until the function returns, so the report uses these queries for the whole
    // print dialog.
    const ReportDataSetsInUse printCopy(ReportKinds::Kontrollen,
                                        {&list, {&copy.ZQuery_KontrollAnlagen, &copy.ZQuery_KontrollUsers, &copy.ZQuery_KontrollDetails}});
    documents::ShowPrintDialog(ReportKinds::Kontrollen, kid, typeFilterText());
}

void MainTabKontrollen::ViewKontrollPDF()
{
    // Nothing happens without a selected inspection or without a stored report.
    if (!inspectionSelected() || m_kontrollen.fieldByName(QStringLiteral("fanlage")).isNull())
        return;
    const int kid = currentKid();
    const QByteArray report = m_kontrollen.fieldByName(QStringLiteral("fanlage")).asBytes();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.startFolder = platform::documentsFolder();
    request.defaultExtension = QStringLiteral("pdf");
    request.filter = QStringLiteral("PDF (Portable Data Format) - [PDF]|*.pdf");
    // The proposed name carries the current time, so two saves of one report get distinct names
    // unless they fall in the same second.
    request.proposedName = KontrollPdfFileName(kid, QDateTime::currentDateTime());
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;
    QFile file(chosen.path);
    // A failed open, a short write or a failed flush all throw, with the native path and Qt's
    // error text in the message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(report) != report.size() || !file.flush())
        throw std::runtime_error((QDir::toNativeSeparators(chosen.path) + QStringLiteral(": ") + file.errorString())
                                     .toLocal8Bit()
                                     .toStdString());
    file.close();
    // The written file is opened only when it exists afterwards.
    if (QFile::exists(chosen.path))
        platform::interaction().openWrittenFile(chosen.path);
}

void MainTabKontrollen::OpenKontrollAnmerkungOffice()
{
    // The remark text of RichMemo1 goes out under one fixed name per inspection, built by
    // KontrollAnmerkungFileName.
    if (inspectionSelected())
        inspectionsui::openRtfWithOffice(*RichMemo1, KontrollAnmerkungFileName(currentKid()));
}

void MainTabKontrollen::ToolButton_KontrollenDoneClick()
{
    if (!inspectionSelected())
        return;
    if (!inspectionsui::requireKontrollenRight())
        return;
    // The closing dialog reads the inspection through KontrollClosedID, so it is set before both
    // the check and the dialog.
    KontrollClosedID = currentKid();
    // With orders loaded, the details must first pass CheckKontrollDetails. Otherwise a warning
    // shows and the dialog does not open.
    if (m_orders.recordCount() > 0 && !CheckKontrollDetails(KontrollClosedID)) {
        platform::interaction().warning(kontrollclosed::rsthedetailtablecontainsentriesfromsystemsthathavenotbeenchecked);
        return;
    }
    const int result = platform::interaction().execDialog(KontrollClosedDialog());
    // Sites are read again in every case. A closed inspection refreshes the whole tab; any other
    // result refreshes only the inspection list.
    RefreshKontrollAnlagen();
    if (result == TKontrollClosedForm::ResultClosed)
        RefreshKontrollenTab();
    else
        RefreshKontrollen();
}
