/*
 * Shows a site's status lists with their entries, and closes, prints, mails or deletes them. The
 * lists query and the entries query in DataModul are linked as master and detail, and the entries
 * are also filtered on the selected list. Every scroll of the lists runs
 * ZQuery_RepStatusMeldungListAfterScroll, which brings that filter and the buttons back in line. A
 * close first builds its question from an unlocked readCloseState; closeStatusListIn then locks
 * the list, compares the state again and moves orders, marks entries and books stock in one
 * transaction, reporting through StatusListProgress. A notice row in the shared MemDataset counts
 * the open lists that have entries.
 */
#include "repairs/uMainTabRepMeldeList.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/uMainTabRepMeldeList_resstrings.h"

#include "documents/DruckenDialog.h"
#include "documents/uMainMailSystem.h"

#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/OrderCodes_resstrings.h"
#include "core/Session.h"
#include "core/ToolIcons.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

// Expands the string list again so that each entry becomes a pointer to the constexpr text
// declared in the resstrings header.
std::vector<const platform::ResourceString*> umaintabrepmeldelist_ResourceStrings()
{
    return {KARVEX_UMAINTABREPMELDELIST_STRINGS(KARVEX_RS_POINTER)};
}

// Points to the live tab. The constructor sets it, and the destructor clears it only while it
// still points at that object.
uMainTabRepMeldeList* MainTabRepMeldeList = nullptr;

namespace {

using platform::Query;

// The shared query of the lists grid; its current row is the selected list.
platform::Query& lists()
{
    return DataModul->ZQuery_RepStatusMeldungList;
}

// The shared query of the entries grid, which openStatusLists filters to and links with the
// selected list.
platform::Query& entries()
{
    return DataModul->ZQuery_RepStatusMeldungEntry;
}

using platform::Transaction;

// The list reported now; by the user unless the type keeps its last changer.
void markReported(platform::Connection& c, int slid, const QDateTime& now, std::optional<int> userId)
{
    Query reported(&c);
    // Only the set clause differs: with no user id, update_user keeps its former value. Status 1
    // is the value the grids paint in the dark palette colour, and the close tests the list
    // against 0.
    reported.sql() << QStringLiteral("update statuslisten set")
                   << (userId ? QStringLiteral("status = 1, update_date = :update_date, update_user = :update_user")
                              : QStringLiteral("status = 1, update_date = :update_date"))
                   << QStringLiteral("where id = :slid");
    reported.setParam(QStringLiteral("update_date"), now);
    if (userId)
        reported.setParam(QStringLiteral("update_user"), *userId);
    reported.setParam(QStringLiteral("slid"), slid);
    reported.execSql();
}

void setEntriesDone(platform::Connection& c, int slid)
{
    Query done(&c);
    // Every entry of the list gets status 1, which the entries grid paints in the dark palette
    // colour.
    done.sql() << QStringLiteral("update statuslistentry set") << QStringLiteral("status = 1")
               << QStringLiteral("where statuslist_id = :SLID");
    done.setParam(QStringLiteral("SLID"), slid);
    done.execSql();
}

// The orders on the list, each once (an order may be on it twice), as the derived table "o".
QString listOrdersOnce()
{
    // The caller's query must bind :SLID. The distinct keeps an order entered twice from doubling
    // joins or sums: order 7 on two entries with 3 units of a part counts 3, not 6.
    return QStringLiteral("(select distinct sle.mandat_id from statuslistentry sle where sle.statuslist_id = :SLID) o");
}

// Each part used on the list's orders lowered by the amount booked on them; an order that is on
// the list twice books once.
void openListParts(Query& parts, int slid)
{
    // The left join keeps mandatparts rows whose part is gone; they fall into one group with a
    // null tid, which readCloseState skips. The total sums menge over the orders: 2 and 3 units of
    // part 5 on two orders give a total of 5.
    parts.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.bestand, sum(mp.menge) as total")
                << QStringLiteral("from ") + listOrdersOnce()
                << QStringLiteral("inner join mandatparts mp on (mp.mandat_id = o.mandat_id)")
                << QStringLiteral("left join teile t on (mp.part_id = t.id)")
                << QStringLiteral("group by t.id") << QStringLiteral("order by t.id");
    parts.setParam(QStringLiteral("SLID"), slid);
    parts.open();
}

// The orders of the list that its close moves: those whose installation and row still exist.
void openListOrders(Query& orders, int slid)
{
    // The inner joins match those of the move statement. As a result, the progress and the compare
    // count the same orders that the update changes.
    orders.sql() << QStringLiteral("select m.id,")
                 << QStringLiteral("CONCAT (m.id, ': ', a.bezeichnung, ' - ', ar.rowname, ' (', m.level, ') ', ' - ',  m.position) as Auftrag")
                 << QStringLiteral("from ") + listOrdersOnce()
                 << QStringLiteral("inner join mandate m on (m.id = o.mandat_id)")
                 << QStringLiteral("inner join anlagen as a on (m.anlage_id = a.id)")
                 << QStringLiteral("inner join anlagenrows as ar on (m.row_id = ar.id)")
                 << QStringLiteral("order by m.id");
    orders.setParam(QStringLiteral("SLID"), slid);
    orders.open();
}

// The list's orders and parts as the close reads them, each once: for the compare under the lock
// and for the progress.
struct CloseReads {
    // Each query opens on first use and is reused afterwards, so the locked compare and the later
    // progress see the same rows. Once a query is open, the slid of a later call is not used, so
    // one CloseReads serves one list.
    explicit CloseReads(platform::Connection& c) : orders(&c), parts(&c) {}
    Query& openOrders(int slid)
    {
        if (!orders.active())
            openListOrders(orders, slid);
        return orders;
    }
    Query& openParts(int slid)
    {
        if (!parts.active())
            openListParts(parts, slid);
        return parts;
    }
    Query orders;
    Query parts;
};

bool closesOrders(int type)
{
    using namespace RepairCodes;
    // These are the list types whose close changes the status of the orders on them.
    return type == ListTypeClearingNeeded || type == ListTypeClearingAgain || type == ListTypeRepaired;
}

// Types 3 and 5 have no close step.
bool hasCloseStep(int type)
{
    // ListTypeClearingDone also has a close step, but it moves no orders and only marks the
    // entries and the list.
    return closesOrders(type) || type == RepairCodes::ListTypeClearingDone;
}

// What closing the list works on, read in the caller's transaction; `locked` takes the entries and
// the stock of the parts to book under their locks.
StatusListCloseState readCloseState(platform::Connection& c, int slid, int type, bool locked, CloseReads& reads)
{
    // Entries are read by id, and orders and parts in their queries' id order. Two reads of an
    // unchanged list therefore give states that compare equal.
    StatusListCloseState state;
    state.type = type;
    Query entries(&c);
    entries.sql() << QStringLiteral("select id from statuslistentry") << QStringLiteral("where statuslist_id = :slid")
                  << QStringLiteral("order by id");
    // With the lock, the list's entry rows stay locked until the transaction ends, so the entries
    // compared are the entries closed.
    if (locked)
        entries.sql() << QStringLiteral("for update");
    entries.setParam(QStringLiteral("slid"), slid);
    entries.open();
    for (entries.first(); !entries.eof(); entries.next())
        state.entries << entries.fieldByName(QStringLiteral("id")).asInteger();
    // Only the types that move orders collect orders; a clearing-done list compares by its entries
    // alone.
    if (closesOrders(type)) {
        Query& orders = reads.openOrders(slid);
        for (orders.first(); !orders.eof(); orders.next())
            state.orders << orders.fieldByName(QStringLiteral("id")).asInteger();
    }
    // Only a repaired list books stock, so only that type collects parts and locks stock.
    if (type != RepairCodes::ListTypeRepaired)
        return state;
    // The selected teile rows are only locked, never read. This holds their stock steady between
    // the compare and the booking update.
    if (locked) {
        Query stock(&c);
        stock.sql() << QStringLiteral("select id from teile where id in")
                    << QStringLiteral("(select mp.part_id from mandatparts mp")
                    << QStringLiteral("inner join statuslistentry sle on (sle.mandat_id = mp.mandat_id)")
                    << QStringLiteral("where sle.statuslist_id = :slid)") << QStringLiteral("for update");
        stock.setParam(QStringLiteral("slid"), slid);
        stock.open();
    }
    Query& parts = reads.openParts(slid);
    for (parts.first(); !parts.eof(); parts.next()) {
        if (parts.fieldByName(QStringLiteral("tid")).isNull())
            continue;  // a part deleted meanwhile books nothing
        // Stock is the bestand before booking; the question shows it beside stock minus total.
        state.parts << StatusListCloseState::Part{parts.fieldByName(QStringLiteral("tid")).asInteger(),
                                                  parts.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                                  parts.fieldByName(QStringLiteral("total")).asInteger(),
                                                  parts.fieldByName(QStringLiteral("bestand")).asInteger()};
    }
    return state;
}

// The list's parts lowered by their summed amounts in one statement, relative to the stock of
// that moment; a part deleted meanwhile books nothing. The progress names each part first.
void bookListParts(platform::Connection& c, int slid, StatusListProgress* progress, CloseReads& reads)
{
    // The loop only names the parts for the progress; the booking itself is the single update
    // below. With a progress and no parts, the function returns before the update.
    if (progress) {
        Query& parts = reads.openParts(slid);
        if (parts.isEmpty())
            return;
        // The maximum counts the grouped part rows, including a null-tid row for parts that are
        // gone.
        progress->begin(rsupdatepartsstock.text() + QStringLiteral(" ..."), QString(), parts.recordCount());
        for (parts.first(); !parts.eof(); parts.next()) {
            progress->show({}, QString::number(parts.fieldByName(QStringLiteral("total")).asInteger()) + QStringLiteral(" x ")
                                   + parts.fieldByName(QStringLiteral("bezeichnung")).asString());
            progress->advance();
        }
    }
    Query book(&c);
    // The inner join to the booked totals leaves parts of no order on the list untouched. A null
    // stock counts as 0, so stock 10 with 3 booked becomes 7, and a null stock with 3 booked
    // becomes -3.
    book.sql() << QStringLiteral("update teile t")
               << QStringLiteral("inner join (select mp.part_id, coalesce(sum(mp.menge), 0) as total")
               << QStringLiteral("from ") + listOrdersOnce()
               << QStringLiteral("inner join mandatparts mp on (mp.mandat_id = o.mandat_id)")
               << QStringLiteral("group by mp.part_id) booked on (booked.part_id = t.id)")
               << QStringLiteral("set t.bestand = coalesce(t.bestand, 0) - booked.total");
    book.setParam(QStringLiteral("SLID"), slid);
    book.execSql();
    if (progress)
        progress->end();
}

// The orders of the list moved to the status in one statement (which changes an order that is on
// the list twice once); an order whose installation or row is gone stays. The clearing: the
// argument when the orders wait for clearing; on release 1 stays 1, 2 and 3 become 3, any other
// value stays. The progress names each order first.
void closeStatusListOrders(platform::Connection& c, int userId, int slid, int orderStatus, int clearing, int booking,
                           const QDateTime& now, const QString& typeText, StatusListProgress* progress, CloseReads& reads)
{
    if (progress) {
        // If readCloseState already opened the orders for the compare, the progress shows those
        // same rows; otherwise they are read here.
        Query& orders = reads.openOrders(slid);
        progress->begin(rsupdatestatuslists.text() + QStringLiteral(" ..."), typeText, orders.recordCount());
        for (orders.first(); !orders.eof(); orders.next()) {
            progress->show(orders.fieldByName(QStringLiteral("Auftrag")).asString(), {});
            progress->advance();
        }
    }
    Query move(&c);
    move.sql() << QStringLiteral("update mandate m")
               << QStringLiteral("inner join statuslistentry as sle on (m.id = sle.mandat_id)")
               << QStringLiteral("inner join anlagen as a on (m.anlage_id = a.id)")
               << QStringLiteral("inner join anlagenrows as ar on (m.row_id = ar.id)")
               << QStringLiteral("set m.status = :MandatStatus,")
               << QStringLiteral("m.emptying = case when :MandatStatus = :WaitingForClearing then :Empty")
               << QStringLiteral("when :MandatStatus = :Released and m.emptying in (:Necessary, :Done) then :Done")
               << QStringLiteral("else m.emptying end,")
               << QStringLiteral("m.repdone = :RepDone,")
               << QStringLiteral("m.laststatus_date = :LastStatusDate, m.laststatus_user = :LastStatusUser")
               << QStringLiteral("where sle.statuslist_id = :SLID");
    move.setParam(QStringLiteral("SLID"), slid);
    move.setParam(QStringLiteral("MandatStatus"), orderStatus);
    // The RepairCodes constants are bound as parameters, so the case expression compares against
    // the same values the C++ side uses.
    move.setParam(QStringLiteral("WaitingForClearing"), RepairCodes::OrderWaitingForClearing);
    move.setParam(QStringLiteral("Empty"), clearing);
    move.setParam(QStringLiteral("Released"), RepairCodes::OrderReleased);
    move.setParam(QStringLiteral("Necessary"), RepairCodes::EmptyingNecessary);
    move.setParam(QStringLiteral("Done"), RepairCodes::EmptyingDone);
    // repdone takes the booking flag, so it is 1 only for a release.
    move.setParam(QStringLiteral("RepDone"), booking);
    move.setParam(QStringLiteral("LastStatusDate"), now);
    move.setParam(QStringLiteral("LastStatusUser"), userId);
    move.execSql();
    if (progress)
        progress->end();
    // The list is marked reported in the same transaction after the move, with the closing user as
    // its last changer.
    markReported(c, slid, now, userId);
    // Only a release books stock, after the orders are moved.
    if (booking == 1)
        bookListParts(c, slid, progress, reads);
}

// The main window's progress panel. It lets the window repaint now and then while a long list
// closes; user input waits until the close is done.
class PanelProgress : public StatusListProgress {
public:
    PanelProgress(TKarvex_MainForm& form, QLabel* caption) : m_form(form), m_caption(caption) {}
    // Hides the panel whenever the object goes out of scope, including when end() was never
    // reached.
    ~PanelProgress() override { m_form.Panel_ProgressBar->hide(); }
    void begin(const QString& caption, const QString& label, int maximum) override
    {
        m_caption->setText(caption);
        m_form.Label_ProgressBar->setText(label);
        m_form.ProgressBar->setRange(0, maximum);
        m_form.ProgressBar->setValue(0);
        m_form.Panel_ProgressBar->show();
        // Repaints at once so the caption shows before the first step; the repaint also restarts
        // the interval timer.
        repaint();
    }
    void show(const QString& caption, const QString& label) override
    {
        // An empty argument keeps the former text, so a caller can update one line alone.
        if (!caption.isEmpty())
            m_caption->setText(caption);
        if (!label.isEmpty())
            m_form.Label_ProgressBar->setText(label);
    }
    void advance() override
    {
        m_form.ProgressBar->setValue(m_form.ProgressBar->value() + 1);
        // RepaintMs bounds the event passes. For example, 1000 orders advanced within 400 ms give
        // about 10 repaints instead of 1000.
        if (m_sinceRepaint.elapsed() >= RepaintMs)
            repaint();
    }
    void end() override { m_form.Panel_ProgressBar->hide(); }

private:
    static constexpr int RepaintMs = 40;
    void repaint()
    {
        // ExcludeUserInputEvents lets paint and timer events run but keeps clicks and keys queued,
        // so no second action can start while the transaction is open.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sinceRepaint.start();
    }
    TKarvex_MainForm& m_form;
    QLabel* m_caption;
    QElapsedTimer m_sinceRepaint;
};

// The group text the notice row was appended with, so that it is found again after a change of
// language.
QString appendedNoticeGroup;

bool isStatusListNoticeGroup(const QString& group)
{
    // The test is by prefix: a group that only begins with the source text, the current
    // translation or the appended text also matches.
    return group.startsWith(QLatin1String(rsnoticegroupstatuslists.source))
           || group.startsWith(rsnoticegroupstatuslists.text())
           || (!appendedNoticeGroup.isEmpty() && group.startsWith(appendedNoticeGroup));
}

bool mayEditLists()
{
    // The close and delete buttons are enabled only for this right value or for experts.
    return CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
}

// The close inside the caller's transaction.
StatusListClose closeStatusListIn(platform::Connection& connection, int locationId, int userId, int slid,
                                  StatusListProgress* progress, const StatusListCloseState* asked)
{
    // The lock holds off a close of the same list elsewhere until this one is committed; that one
    // then finds the list reported.
    Query list(&connection);
    // The type text is read from the same locked row and serves as the progress label.
    list.sql() << QStringLiteral("select sl.id, sl.typ, sl.status, ") + CallTyp_SetText(QStringLiteral("sl.typ"))
               << QStringLiteral("from statuslisten sl") << QStringLiteral("where sl.id = :slid and sl.locid = :locid")
               << QStringLiteral("for update");
    list.setParam(QStringLiteral("slid"), slid);
    list.setParam(QStringLiteral("locid"), locationId);
    list.open();
    // A list of another site, or one deleted meanwhile, reads as empty and changes nothing.
    if (list.isEmpty())
        return StatusListClose::Unchanged;
    if (list.fieldByName(QStringLiteral("status")).asInteger() != 0)
        return StatusListClose::AlreadyReported;
    const int type = list.fieldByName(QStringLiteral("typ")).asInteger();
    if (!hasCloseStep(type))
        return StatusListClose::Unchanged;
    CloseReads reads(connection);
    // The state is compared only when the caller asked a question. readCloseState then reads under
    // locks, so what matched stays as compared until commit. A null asked closes without a
    // compare.
    if (asked && readCloseState(connection, slid, type, true, reads) != *asked)
        return StatusListClose::ChangedSinceAsked;
    const QString typeText = list.fieldByName(QStringLiteral("CallTyp_SetText")).asString();
    // One timestamp serves both the orders and the list, so their status dates agree.
    const QDateTime now = QDateTime::currentDateTime();
    using namespace RepairCodes;
    switch (type) {
    // Both clearing types set the orders waiting for clearing with emptying EmptyingNecessary.
    // Their entries keep their status, and closeStatusListOrders marks the list reported.
    case ListTypeClearingNeeded:
    case ListTypeClearingAgain:
        closeStatusListOrders(connection, userId, slid, OrderWaitingForClearing, EmptyingNecessary, 0, now, typeText,
                              progress, reads);
        break;
    // Only the entries and the list change. No user is passed, so update_user keeps its former
    // value.
    case ListTypeClearingDone:
        setEntriesDone(connection, slid);
        markReported(connection, slid, now, std::nullopt);
        break;
    // The orders are released and the stock is booked, and only then are the entries marked done.
    case ListTypeRepaired:
        closeStatusListOrders(connection, userId, slid, OrderReleased, EmptyingNecessary, 1, now, typeText, progress,
                              reads);
        setEntriesDone(connection, slid);
        break;
    default:
        return StatusListClose::Unchanged;
    }
    // Only this result makes CloseStatusList's transaction report success.
    return StatusListClose::Closed;
}

}  // namespace

QString StatusListCloseQuestion(platform::Connection& connection, int locationId, int slid, StatusListCloseState* asked)
{
    Query list(&connection);
    list.sql() << QStringLiteral("select sl.typ, sl.status")
               << QStringLiteral("from statuslisten sl") << QStringLiteral("where sl.id = :slid and sl.locid = :locid");
    list.setParam(QStringLiteral("slid"), slid);
    list.setParam(QStringLiteral("locid"), locationId);
    list.open();
    if (list.isEmpty() || list.fieldByName(QStringLiteral("status")).asInteger() != 0)
        return {};
    const int type = list.fieldByName(QStringLiteral("typ")).asInteger();
    if (!hasCloseStep(type))
        return {};
    CloseReads reads(connection);
    // This read takes no locks because the question may stay open a long time. The close later
    // compares this copy under locks.
    const StatusListCloseState state = readCloseState(connection, slid, type, false, reads);
    if (asked)
        *asked = state;
    const QString lineBreak = QStringLiteral("\n");
    // The text opens with the list id, a blank line, then the type's part, and ends with the
    // cannot-undo text.
    QString text = rsclosequestion.text().arg(slid) + lineBreak + lineBreak;
    using namespace RepairCodes;
    switch (type) {
    case ListTypeClearingDone: text += rsclosemarksentries.text().arg(state.entries.size()); break;
    case ListTypeRepaired: {
        text += rsclosereleasesorders.text().arg(state.orders.size()) + lineBreak;
        QStringList lines;
        for (const StatusListCloseState::Part& part : state.parts)
            lines << rsclosestockline.text().arg(part.total).arg(part.name).arg(part.stock).arg(part.stock - part.total);
        text += lines.isEmpty() ? rsclosebooksnoparts.text() : rsclosebooksparts.text() + lineBreak + lines.join(lineBreak);
        break;
    }
    // Both clearing types fall here and name the number of orders they move.
    default: text += rsclosemovesorders.text().arg(state.orders.size()); break;
    }
    return text + lineBreak + lineBreak + rsclosecannotundo.text();
}

StatusListClose CloseStatusList(platform::Connection& connection, int locationId, int userId, int slid,
                                StatusListProgress* progress, const StatusListCloseState* asked)
{
    StatusListClose result = StatusListClose::Unchanged;
    // The lambda tells runTransaction whether a close took place, and result keeps the outcome for
    // the caller either way.
    platform::runTransaction(connection, [&] {
        result = closeStatusListIn(connection, locationId, userId, slid, progress, asked);
        return result == StatusListClose::Closed;
    });
    return result;
}

std::optional<int> SearchRepListID(const QString& text)
{
    bool ok = false;
    // The trimmed text must be a whole integer: " 12 " gives 12, while "12a" gives no id.
    const int id = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QString StatusListNoticeMessage(int n)
{
    // The count comes first, then the singular noun for exactly 1 and the plural noun otherwise,
    // then the not-closed text.
    return QString::number(n) + u' ' + (n == 1 ? rsnoticereport.text() : rsnoticereports.text()) + u' '
           + rsnotclosed.text();
}

void RefreshStatusListNotice()
{
    Query open(&DataModul->ZConnection);
    // Counts the open lists of the current site that hold at least one entry; an open list without
    // entries raises no notice.
    open.sql() << QStringLiteral("select count(*) as n from statuslisten sl")
               << QStringLiteral("where sl.locid = :locid and sl.status = 0")
               << QStringLiteral("and exists (select 1 from statuslistentry sle where sle.statuslist_id = sl.id)");
    open.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    open.open();
    const int n = open.fieldByName(QStringLiteral("n")).asInteger();

    platform::MemDataset& notices = DataModul->MemDataset;
    if (!notices.active())
        notices.open();
    // Walks the whole set and removes every status-list row. The loop calls next() only when a row
    // stays, because deleteRecord leaves the cursor on the following row.
    notices.first();
    while (!notices.eof()) {
        if (isStatusListNoticeGroup(notices.fieldByName(QStringLiteral("Group")).asString()))
            notices.deleteRecord();
        else
            notices.next();
    }
    // No row is appended when n is 0, so the refresh also clears a notice that no longer applies.
    if (n >= 1) {
        appendedNoticeGroup = rsnoticegroupstatuslists.text();
        notices.appendRecord({appendedNoticeGroup, StatusListNoticeMessage(n)});
    }
    // The signal carries whether any notice of any group is left.
    Q_EMIT session().noticesChanged(!notices.isEmpty());
}

bool HasStatusListNotice()
{
    // Before the data module exists, or after it is gone, the answer is false.
    if (!DataModul)
        return false;
    const platform::MemDataset& notices = DataModul->MemDataset;
    // Users with rrepe 1 see the notice; an expert sees it only while the notice set holds rows.
    if (!notices.active() || !(CurrentUser.rrepe == 1 || (CurrentUser.IsExpert && !notices.isEmpty())))
        return false;
    const int group = notices.fieldIndex(QStringLiteral("Group"));
    for (int row = 0; row < notices.recordCount(); ++row)
        if (isStatusListNoticeGroup(notices.valueAt(row, group).toString()))
            return true;
    return false;
}

// --- The tab ---

uMainTabRepMeldeList::uMainTabRepMeldeList(TKarvex_MainForm& mainForm) : QObject(&mainForm)
{
    MainTabRepMeldeList = this;
    ComboBox_RepMessageFilter = mainForm.PageControl<QComboBox>("ComboBox_RepMessageFilter");
    ComboBox_ListenTypFilter = mainForm.PageControl<QComboBox>("ComboBox_ListenTypFilter");
    for (QComboBox* box : {ComboBox_RepMessageFilter, ComboBox_ListenTypFilter})
        platform::fitToContents(box);
    ToolButton_RepMessageListDone = mainForm.PageControl<QToolButton>("ToolButton_RepMessageListDone");
    ToolButton_RepMessageListDel = mainForm.PageControl<QToolButton>("ToolButton_RepMessageListDel");
    ToolButton_RepMessageListPrint = mainForm.PageControl<QToolButton>("ToolButton_RepMessageListPrint");
    ToolButton_RepMessageListDetailsVisible = mainForm.PageControl<QToolButton>("ToolButton_RepMessageListDetailsVisible");
    ToolButton_RepMessageListDetailsVisibleOff =
        mainForm.PageControl<QToolButton>("ToolButton_RepMessageListDetailsVisibleOff");
    DBGrid_RepStatusMeldeList = mainForm.DBGrid_RepStatusMeldeList;
    DBGrid_RepStatusMeldeListEntry = mainForm.DBGrid_RepStatusMeldeListEntry;
    buildControls(mainForm);

    lists().setKeyField(QStringLiteral("slid"));
    entries().setKeyField(QStringLiteral("sleid"));
    // Reported lists and done entries are painted in the palette's dark colour; selected rows keep
    // the grid's own selection colours.
    const QColor reported = QApplication::palette().color(QPalette::Dark);
    DBGrid_RepStatusMeldeList->setPaintHook([reported](platform::CellPaint& cell) {
        if (!cell.selected)
            cell.textColor = cell.value(QStringLiteral("status")).toInt() == 1 ? reported : QColor(Qt::black);
    });
    DBGrid_RepStatusMeldeListEntry->setPaintHook([reported](platform::CellPaint& cell) {
        if (!cell.selected)
            cell.textColor = cell.value(QStringLiteral("slestatus")).toInt() == 1 ? reported : QColor(Qt::black);
        // A risk above 0 is drawn as its picture with no text, while 0 or less stays as plain
        // text.
        if (cell.fieldName == QLatin1String("risiko")) {
            const int risiko = cell.value().toInt();
            if (risiko > 0) {
                cell.picture = RiskPicture(risiko);
                cell.text.clear();
            }
        }
    });
    for (platform::DBGrid* grid : {DBGrid_RepStatusMeldeList, DBGrid_RepStatusMeldeListEntry})
        grid->setRowSelect(true);
    // Every cursor move in the lists query runs the after-scroll step; the destructor removes this
    // hook.
    lists().setAfterScroll([this](platform::DataSet&) { ZQuery_RepStatusMeldungListAfterScroll(); });

    // Each handler is wrapped with m_filling, so the changes ShowCallListTab makes under its
    // FlagGuard start no reload.
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, guarded(this, &uMainTabRepMeldeList::DateTimePicker3Change, m_filling));
    connect(DateTimePicker4, &QDateEdit::dateChanged, this, guarded(this, &uMainTabRepMeldeList::DateTimePicker4Change, m_filling));
    connect(ComboBox_RepMessageFilter, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabRepMeldeList::ComboBox_RepMessageFilterChange, m_filling));
    connect(ComboBox_ListenTypFilter, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabRepMeldeList::ComboBox_ListenTypFilterChange, m_filling));
    connect(RepList_Search_Edit, &QLineEdit::textChanged, this, guarded(this, &uMainTabRepMeldeList::RepList_Search_EditChange, m_filling));
    connect(ToolButton_RepMessageListDel, &QToolButton::clicked, this,
            guarded(this, &uMainTabRepMeldeList::ToolButton_RepMessageListDelClick, m_filling));
    connect(ToolButton_RepMessageListPrint, &QToolButton::clicked, this,
            guarded(this, &uMainTabRepMeldeList::ToolButton_RepMessageListPrintClick, m_filling));
    connect(ToolButton_RepMessageListDone, &QToolButton::clicked, this,
            guarded(this, &uMainTabRepMeldeList::ToolButton_RepMessageListDoneClick, m_filling));
    connect(ToolButton_RepMessageListDetailsVisible, &QToolButton::clicked, this,
            guarded(this, &uMainTabRepMeldeList::ToolButton_RepMessageListDetailsVisibleClick, m_filling));
    connect(ToolButton_RepMessageListDetailsVisibleOff, &QToolButton::clicked, this,
            guarded(this, &uMainTabRepMeldeList::ToolButton_RepMessageListDetailsVisibleOffClick, m_filling));
}

uMainTabRepMeldeList::~uMainTabRepMeldeList()
{
    // The hook captures this, so it is cleared while the data module still exists and no later
    // scroll calls into a destroyed tab.
    if (DataModul)
        lists().setAfterScroll({});
    if (MainTabRepMeldeList == this)
        MainTabRepMeldeList = nullptr;
}

// The date pickers and the search field join the page's filter row; the entries grid moves into
// its group box on Panel53; the progress panel gets its caption.
void uMainTabRepMeldeList::buildControls(TKarvex_MainForm& mainForm)
{
    QWidget* bar = ComboBox_RepMessageFilter->parentWidget();
    // If the filter row's layout is not a FlowLayout, the pickers and the search panel are created
    // but not placed.
    auto* row = dynamic_cast<platform::FlowLayout*>(bar->layout());
    DateTimePicker3 = named(new QDateEdit(bar), "DateTimePicker3");
    DateTimePicker4 = named(new QDateEdit(bar), "DateTimePicker4");
    for (QDateEdit* picker : {DateTimePicker3, DateTimePicker4}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    // The search label and its field wrap together: a label never ends one line of the row while
    // its field starts the next.
    auto* search = named(new QWidget(bar), "Panel_RepListSearch");
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(0, 0, 0, 0);
    Label_RepListSearch = plainLabel(search, "Label_RepListSearch");
    RepList_Search_Edit = named(new QLineEdit(search), "RepList_Search_Edit");
    RepList_Search_Edit->setMaximumWidth(90);
    searchRow->addWidget(Label_RepListSearch);
    Label_RepListSearch->setBuddy(RepList_Search_Edit);
    searchRow->addWidget(RepList_Search_Edit);
    if (row) {
        // The pickers go just before the type filter in from-to order, and the search panel ends
        // the row.
        const int at = row->indexOf(ComboBox_ListenTypFilter);
        row->insertWidget(at, DateTimePicker3);
        row->insertWidget(at + 1, DateTimePicker4);
        row->addWidget(search);
    }
    const std::pair<QToolButton*, QIcon> icons[] = {
        {ToolButton_RepMessageListDone, platform::standardIcon(QStyle::SP_DialogApplyButton)},
        {ToolButton_RepMessageListDel, DeleteIcon()},
        {ToolButton_RepMessageListPrint, PrintIcon()},
        {ToolButton_RepMessageListDetailsVisible, ShowDetailsIcon()},
        {ToolButton_RepMessageListDetailsVisibleOff, HideDetailsIcon()}};
    for (const auto& [button, icon] : icons)
        button->setIcon(icon);
    for (QToolButton* details : {ToolButton_RepMessageListDetailsVisible, ToolButton_RepMessageListDetailsVisibleOff})
        details->setCheckable(true);
    // Details shown and details hidden form an exclusive checkable pair that starts on shown.
    ToolButton_RepMessageListDetailsVisible->setAutoExclusive(true);
    ToolButton_RepMessageListDetailsVisibleOff->setAutoExclusive(true);
    ToolButton_RepMessageListDetailsVisible->setChecked(true);

    // The entries grid leaves the splitter and goes into GroupBox2, and Panel53 takes the grid's
    // former place. Without a splitter, Panel53 is not placed.
    auto* split = qobject_cast<QSplitter*>(DBGrid_RepStatusMeldeListEntry->parentWidget());
    Panel53 = named(new QFrame(mainForm.TabSheet_CallList), "Panel53");
    auto* panel = new QVBoxLayout(Panel53);
    panel->setContentsMargins(0, 0, 0, 0);
    GroupBox2 = named(new QGroupBox(Panel53), "GroupBox2");
    auto* box = new QVBoxLayout(GroupBox2);
    panel->addWidget(GroupBox2);
    // The index is taken before addWidget reparents the grid out of the splitter, which would lose
    // its position.
    const int at = split ? split->indexOf(DBGrid_RepStatusMeldeListEntry) : -1;
    box->addWidget(DBGrid_RepStatusMeldeListEntry);
    if (split)
        split->insertWidget(at, Panel53);

    // The caption label is placed first in the main window's progress panel, and PanelProgress
    // writes the close captions into it.
    GroupBox_ListProgessLabel = plainLabel(mainForm.Panel_ProgressBar, "GroupBox_ListProgessLabel");
    GroupBox_ListProgessLabel->setMinimumWidth(320);
    if (auto* progress = qobject_cast<QBoxLayout*>(mainForm.Panel_ProgressBar->layout()))
        progress->insertWidget(0, GroupBox_ListProgessLabel);
}

void uMainTabRepMeldeList::SetCallListCaptions()
{
    GroupBox2->setTitle(rsdetaildata);
    ToolButton_RepMessageListDone->setToolTip(rslistdone);
    ToolButton_RepMessageListDel->setToolTip(rslistentrydelete);
    ToolButton_RepMessageListPrint->setToolTip(rslistprint);
    ToolButton_RepMessageListDetailsVisible->setToolTip(rsdetailsshow);
    ToolButton_RepMessageListDetailsVisibleOff->setToolTip(rsdetailshide);
    ComboBox_RepMessageFilter->setToolTip(rsselectdata);
    ComboBox_ListenTypFilter->setToolTip(rsfilterdata);
    Label_RepListSearch->setText(rslist);
}

void uMainTabRepMeldeList::ShowCallListTab()
{
    {
        // While the guard holds m_filling, the control changes below start no reload; the single
        // reload follows after the block.
        const platform::FlagGuard filling(m_filling);
        SetCallListCaptions();
        const QDate today = QDate::currentDate();
        // The default range runs from the first to the last day of the current month, for example
        // April 1 to April 30.
        DateTimePicker3->setDate(QDate(today.year(), today.month(), 1));
        DateTimePicker4->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
        ComboBox_RepMessageFilter->clear();
        // The positions are fixed: 0 all, 1 open, 2 closed, as openStatusLists switches on them.
        ComboBox_RepMessageFilter->addItems({rsallrecords, rsopenlists, rsclosedlists});
        ComboBox_RepMessageFilter->setCurrentIndex(0);
        auto emptying = [](const platform::ResourceString& option) { return rsemptying.text() + u' ' + option.text(); };
        ComboBox_ListenTypFilter->clear();
        // Index 0 is an empty item for no type filter; ComboBox_ListenTypFilterChange maps indices
        // 1 to 4 to type values.
        ComboBox_ListenTypFilter->addItems({QString(), emptying(rsemptyingnecessary), emptying(rsemptyingagain),
                                            emptying(rsemptyingsucess), rsrepdone});
        ComboBox_ListenTypFilter->setCurrentIndex(0);

        Query sets(&DataModul->ZConnection);
        // Reads the user's stored row for this grid id; a stored index outside a box's range is
        // ignored and the default stays.
        sets.sql() << QStringLiteral("select src, flt, srto from usersets where users_id = :uid and dbg = :dbg");
        sets.setParam(QStringLiteral("uid"), CurrentUser.Id);
        sets.setParam(QStringLiteral("dbg"), GridId);
        sets.open();
        if (!sets.isEmpty()) {
            auto choose = [](QComboBox* box, int index) {
                if (index >= 0 && index < box->count())
                    box->setCurrentIndex(index);
            };
            choose(ComboBox_RepMessageFilter, sets.fieldByName(QStringLiteral("src")).asInteger());
            choose(ComboBox_ListenTypFilter, sets.fieldByName(QStringLiteral("flt")).asInteger());
            const bool shown = sets.fieldByName(QStringLiteral("srto")).asInteger() != 0;
            (shown ? ToolButton_RepMessageListDetailsVisible : ToolButton_RepMessageListDetailsVisibleOff)->setChecked(true);
            Panel53->setVisible(shown);
        }
    }
    // Runs the type filter handler by hand because the guard kept it from running; index 0 needs
    // no filter.
    if (ComboBox_ListenTypFilter->currentIndex() > 0)
        ComboBox_ListenTypFilterChange();
    OpenStatusLists();
    SetCallListGridColumns();
    // Brings the entry filter and the buttons in line with the first list.
    ZQuery_RepStatusMeldungListAfterScroll();
}

void uMainTabRepMeldeList::SetCallListGridColumns()
{
    // Columns are set only on an open query; a saved user layout replaces the default columns.
    if (!lists().active())
        return;
    const platform::GridColors colors = ConfiguredGridColors();
    DBGrid_RepStatusMeldeList->setColors(colors);
    DBGrid_RepStatusMeldeListEntry->setColors(colors);
    if (!LoadUserGridLayout(DBGrid_RepStatusMeldeList))
        DBGrid_RepStatusMeldeList->setColumns({{QStringLiteral("slid"), rslist.text(), 0, true},
                                               {QStringLiteral("Status_SetText"), rsstatus.text(), 0, true},
                                               {QStringLiteral("erstellt_date"), rscreated.text(), 0, true},
                                               {QStringLiteral("update_date"), rsupdated.text(), 0, true},
                                               {QStringLiteral("CallTyp_SetText"), rslisttype.text(), 0, true},
                                               {QStringLiteral("SLE_RecCount"), rsentries.text(), 0, true},
                                               {QStringLiteral("last_user"), rseditedby.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_RepStatusMeldeListEntry))
        DBGrid_RepStatusMeldeListEntry->setColumns({{QStringLiteral("sleid"), rsentry.text(), 0, true},
                                                    {QStringLiteral("risiko"), rsrisk.text(), 0, true},
                                                    {QStringLiteral("repid"), rsorder.text(), 0, true},
                                                    {QStringLiteral("anlage"), rsinstallation.text(), 0, true},
                                                    {QStringLiteral("rowname"), rsrow.text(), 0, true},
                                                    {QStringLiteral("level"), rslevel.text(), 0, true},
                                                    {QStringLiteral("position"), rsposition.text(), 0, true},
                                                    {QStringLiteral("groupname"), rsgroup.text(), 0, true},
                                                    {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                                    {QStringLiteral("bincount"), rsbins.text(), 0, true}});
}

void uMainTabRepMeldeList::SaveCallListSettings()
{
    SaveUserGridLayout(DBGrid_RepStatusMeldeList);
    SaveUserGridLayout(DBGrid_RepStatusMeldeListEntry);
    // Negative indices, which mean no item, are stored as 0, and the details state is stored as 1
    // when shown.
    SaveUserSet(GridId, 0, qMax(0, ComboBox_RepMessageFilter->currentIndex()), 0,
                ToolButton_RepMessageListDetailsVisibleOff->isChecked() ? 0 : 1,
                qMax(0, ComboBox_ListenTypFilter->currentIndex()));
}

void uMainTabRepMeldeList::OpenStatusLists()
{
    openStatusLists(std::nullopt);
}

void uMainTabRepMeldeList::openStatusLists(std::optional<int> alsoShow)
{
    Query& q = lists();
    Query& e = entries();
    q.close();
    e.close();
    // An id search adds that list to the rows here; RepList_Search_EditChange narrows the rows
    // afterwards.
    const QString search = RepList_Search_Edit->text();
    const std::optional<int> searchId = search.isEmpty() ? std::nullopt : SearchRepListID(search);
    if (!search.isEmpty() && !searchId) {
        // No list has such an id: the grid stays empty.
        ZQuery_RepStatusMeldungListAfterScroll();
        return;
    }
    q.sql().clear();
    q.sql() << QStringLiteral("select sl.id as slid, sl.typ, sl.status,")
            << QStringLiteral("DATE_FORMAT(sl.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt_date,")
            << QStringLiteral("DATE_FORMAT(sl.update_date, '%d.%m.%Y - %H:%i') as update_date,")
            << Status_SetText(StatusCodes::StatusList, QStringLiteral("sl.status")) + u','
            << CallTyp_SetText(QStringLiteral("sl.typ")) + u','
            << UserDisplayNameSql(QStringLiteral("u")) + QStringLiteral(" as last_user,")
            << QStringLiteral("(select count(statuslist_id) from statuslistentry sle where sle.statuslist_id = sl.id) as SLE_RecCount")
            << QStringLiteral("from statuslisten sl")
            << QStringLiteral("left join users u on (sl.update_user = u.id)")
            << QStringLiteral("where sl.locid = :locid and (");
    // Index 0 takes the lists created in the range or still open; indices 1 and 2 keep only the
    // open or only the closed lists in the range.
    switch (ComboBox_RepMessageFilter->currentIndex()) {
    case 1: q.sql() << QStringLiteral("(sl.erstellt_date BETWEEN :von and :bis and sl.status = 0)"); break;
    case 2: q.sql() << QStringLiteral("(sl.erstellt_date BETWEEN :von and :bis and sl.status = 1)"); break;
    default: q.sql() << QStringLiteral("(sl.erstellt_date BETWEEN :von and :bis or sl.status = 0)"); break;
    }
    if (searchId)
        q.sql() << QStringLiteral("or sl.id = :SearchRepListID");
    // alsoShow brings in one list outside the filters, which withListAlone uses for a list the
    // grid does not show.
    if (alsoShow)
        q.sql() << QStringLiteral("or sl.id = :alsoShow");
    q.sql() << QStringLiteral(")") << QStringLiteral("order by sl.update_date desc");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    // Both ends at midnight: the to-day itself is not in the range.
    q.setParam(QStringLiteral("von"), QDateTime(DateTimePicker3->date(), QTime(0, 0)));
    q.setParam(QStringLiteral("bis"), QDateTime(DateTimePicker4->date(), QTime(0, 0)));
    if (searchId)
        q.setParam(QStringLiteral("SearchRepListID"), *searchId);
    if (alsoShow)
        q.setParam(QStringLiteral("alsoShow"), *alsoShow);
    q.open();

    e.sql().clear();
    e.sql() << QStringLiteral("select sle.id as sleid, sle.statuslist_id, sle.mandat_id, sle.status as slestatus,")
            << QStringLiteral("a.Bezeichnung as anlage, ar.rowname, m.id as repid, m.level, m.position, m.bins, m.bincount,")
            << QStringLiteral("tg.bezeichnung as groupname,")
            << QStringLiteral("if (m.bauteil_id = -1, m.partbezeichnung, t.bezeichnung) as bauteil,")
            << QStringLiteral("m.ticket, m.risiko, m.status as mstatus,")
            << Status_SetText(StatusCodes::Order, QStringLiteral("m.status")) + u','
            << Risiko_SetText(QStringLiteral("m.risiko"))
            << QStringLiteral("from statuslistentry sle")
            << QStringLiteral("left join statuslisten sl on (sle.statuslist_id = sl.id)")
            << QStringLiteral("left join mandate m on (sle.mandat_id = m.id)")
            << QStringLiteral("left join anlagen a on (m.anlage_id = a.id)")
            << QStringLiteral("left join anlagenrows ar on (m.row_id = ar.id)")
            << QStringLiteral("left join teilegroups tg on (m.group_id = tg.id)")
            << QStringLiteral("left join teile t on (m.bauteil_id = t.id)")
            << QStringLiteral("where sl.locid = :locid")
            << QStringLiteral("order by sle.id");
    e.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    // All entries of the site are loaded once. The filter on statuslist_id and the master link
    // keep the grid to the selected list, so list 12 shows only rows with statuslist_id 12.
    e.setFilter(QStringLiteral("statuslist_id = %1").arg(selectedListId()));
    e.open();
    e.setMasterLink(&q, QStringLiteral("slid"), QStringLiteral("statuslist_id"));
    e.setFiltered(true);
    ZQuery_RepStatusMeldungListAfterScroll();
}

int uMainTabRepMeldeList::selectedListId() const
{
    const Query& q = DataModul->ZQuery_RepStatusMeldungList;
    // -1 stands for no list: no open query, no rows or a null id. Callers test slid > 0.
    if (!q.active() || q.isEmpty() || q.fieldByName(QStringLiteral("slid")).isNull())
        return -1;
    return q.fieldByName(QStringLiteral("slid")).asInteger();
}

void uMainTabRepMeldeList::ZQuery_RepStatusMeldungListAfterScroll()
{
    const int slid = selectedListId();
    // Setting a filter moves to the first entry; the same list keeps the entry chosen.
    const QString entryFilter = QStringLiteral("statuslist_id = %1").arg(slid);
    if (entries().active() && entries().filter() != entryFilter)
        entries().setFilter(entryFilter);
    const bool selected = slid > 0;
    ToolButton_RepMessageListPrint->setEnabled(selected);
    // Close and delete start disabled and are enabled only for an open list and a user allowed to
    // edit lists.
    ToolButton_RepMessageListDone->setEnabled(false);
    ToolButton_RepMessageListDel->setEnabled(false);
    if (!selected || !mayEditLists())
        return;
    const Query& q = lists();
    if (q.fieldByName(QStringLiteral("status")).asInteger() != 0)
        return;
    // SLE_RecCount is the entry count from the lists query as of its last open or refresh.
    const bool hasEntries = q.fieldByName(QStringLiteral("SLE_RecCount")).asInteger() > 0;
    ToolButton_RepMessageListDone->setEnabled(hasEntries);
    // For these types, delete is offered only once the list has no entries. Other open lists allow
    // it with entries present, and it then removes the selected entry.
    switch (q.fieldByName(QStringLiteral("typ")).asInteger()) {
    case RepairCodes::ListTypeClearingDone:
    case RepairCodes::ListTypeClearingAgain:
    case RepairCodes::ListTypeRepaired: ToolButton_RepMessageListDel->setEnabled(!hasEntries); break;
    default: ToolButton_RepMessageListDel->setEnabled(true); break;
    }
}

void uMainTabRepMeldeList::DateTimePicker3Change()
{
    // The other picker is moved silently so one reload runs instead of two, and the range never
    // ends before it starts.
    if (DateTimePicker3->date() > DateTimePicker4->date()) {
        const QSignalBlocker block(DateTimePicker4);
        DateTimePicker4->setDate(DateTimePicker3->date());
    }
    OpenStatusLists();
}

void uMainTabRepMeldeList::DateTimePicker4Change()
{
    if (DateTimePicker4->date() < DateTimePicker3->date()) {
        const QSignalBlocker block(DateTimePicker3);
        DateTimePicker3->setDate(DateTimePicker4->date());
    }
    OpenStatusLists();
}

void uMainTabRepMeldeList::ComboBox_RepMessageFilterChange()
{
    OpenStatusLists();
}

void uMainTabRepMeldeList::ComboBox_ListenTypFilterChange()
{
    // Index 0, and any index outside 0 to 4, clears the filter.
    static const char* const filters[] = {"", "typ = 0", "typ = 2", "typ = 1", "typ = 4"};
    const int index = ComboBox_ListenTypFilter->currentIndex();
    lists().setFilter(index >= 0 && index < 5 ? QLatin1String(filters[index]) : QString());
    lists().setFiltered(true);
    ZQuery_RepStatusMeldungListAfterScroll();
}

void uMainTabRepMeldeList::RepList_Search_EditChange()
{
    Query& q = lists();
    const QString search = RepList_Search_Edit->text();
    // With search text, the lists are reopened with the id added and then filtered on slid by the
    // text as a contains pattern. The entries drop their own filter.
    if (!search.isEmpty()) {
        try {
            OpenStatusLists();
            entries().setFiltered(false);
            // A text that filterContains rejects throws FilterError, which leaves the earlier list
            // filter in place.
            q.setFilter(QStringLiteral("slid LIKE ") + platform::filterContains(search, platform::SearchText::Wildcards));
            q.setFiltered(true);
        } catch (const platform::FilterError&) {
        }
    } else {
        q.setFilter(QString());
        q.setFiltered(true);
        OpenStatusLists();
    }
    // A whole-number search also moves to that list, so 42 selects list 42 when it is shown.
    if (const std::optional<int> id = SearchRepListID(search); id && q.active())
        q.locate(QStringLiteral("slid"), *id);
    ZQuery_RepStatusMeldungListAfterScroll();
}

void uMainTabRepMeldeList::ToolButton_RepMessageListDetailsVisibleClick()
{
    ToolButton_RepMessageListDetailsVisible->setChecked(true);
    Panel53->setVisible(true);
}

void uMainTabRepMeldeList::ToolButton_RepMessageListDetailsVisibleOffClick()
{
    ToolButton_RepMessageListDetailsVisibleOff->setChecked(true);
    Panel53->setVisible(false);
}

namespace {

// Why the entry's order stays on the list, from a row with its mandat_id and Status_SetText.
QString entryStays(const platform::DataSet& entry, int slid)
{
    // The order id fills %1 and the list id %2; the emptying text and the order's status text fill
    // the next two placeholders.
    return rsentrystays.text()
        .arg(entry.fieldByName(QStringLiteral("mandat_id")).asInteger())
        .arg(slid)
        .arg(rsemptyinorder.text(), entry.fieldByName(QStringLiteral("Status_SetText")).asString());
}

}  // namespace

void uMainTabRepMeldeList::DeleteStatusListItem(int mode)
{
    platform::Connection& c = DataModul->ZConnection;
    const int slid = selectedListId();
    if (slid <= 0)
        return;
    // The list as it is now: only an open list of the site loses entries or is deleted.
    Query list(&c);
    list.sql() << QStringLiteral("select id from statuslisten") << QStringLiteral("where id = :slid and locid = :locid and status = 0")
               << QStringLiteral("for update");
    list.setParam(QStringLiteral("slid"), slid);
    list.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    list.open();
    // The list was closed, deleted or moved meanwhile; StaleRecord carries the message up to the
    // write.
    if (list.isEmpty())
        throw StaleRecord(rslistchangedelsewhere);
    // A mode other than 0 deletes the list row itself, and only if no entry points to it; with
    // entries left, the statement changes no row.
    if (mode != 0) {
        Query remove(&c);
        remove.sql() << QStringLiteral("delete from statuslisten")
                     << QStringLiteral("where id = :slid and not exists (select 1 from statuslistentry sle where sle.statuslist_id = :slid)");
        remove.setParam(QStringLiteral("slid"), slid);
        remove.execSql();
        return;
    }
    Query& e = entries();
    // Nothing is removed when the entries grid shows no entry of this list.
    if (!e.active() || e.isEmpty() || e.fieldByName(QStringLiteral("statuslist_id")).asInteger() != slid)
        return;
    // The grid row is checked first, then again under lock below, because the grid row may be out
    // of date.
    if (e.fieldByName(QStringLiteral("mstatus")).asInteger() != RepairCodes::OrderClearingOrdered)
        throw StaleRecord(entryStays(e, slid));
    const int sleid = e.fieldByName(QStringLiteral("sleid")).asInteger();
    // The entry still on this list, and its order still waiting for the clearing order alone.
    Query entry(&c);
    entry.sql() << QStringLiteral("select sle.id, sle.mandat_id, m.status,")
                << Status_SetText(StatusCodes::Order, QStringLiteral("m.status"))
                << QStringLiteral("from statuslistentry sle") << QStringLiteral("left join mandate m on (m.id = sle.mandat_id)")
                << QStringLiteral("where sle.id = :sleid and sle.statuslist_id = :slid") << QStringLiteral("for update");
    entry.setParam(QStringLiteral("sleid"), sleid);
    entry.setParam(QStringLiteral("slid"), slid);
    entry.open();
    if (entry.isEmpty() || entry.fieldByName(QStringLiteral("status")).isNull())
        throw StaleRecord(rslistchangedelsewhere);
    if (entry.fieldByName(QStringLiteral("status")).asInteger() != RepairCodes::OrderClearingOrdered)
        throw StaleRecord(entryStays(entry, slid));
    const QDateTime now = QDateTime::currentDateTime();
    Query reset(&c);
    // Sets the order's status and emptying to fixed values and records who changed it. The entry
    // is removed after this, and the list is stamped last.
    reset.sql() << QStringLiteral("update mandate set") << QStringLiteral("status = -1, emptying = 1,")
                << QStringLiteral("laststatus_date = :now, laststatus_user = :userid") << QStringLiteral("where id = :mid");
    reset.setParam(QStringLiteral("now"), now);
    reset.setParam(QStringLiteral("userid"), CurrentUser.Id);
    reset.setParam(QStringLiteral("mid"), entry.fieldByName(QStringLiteral("mandat_id")).asInteger());
    reset.execSql();
    Query remove(&c);
    remove.sql() << QStringLiteral("delete from statuslistentry") << QStringLiteral("where id = :sleid");
    remove.setParam(QStringLiteral("sleid"), sleid);
    remove.execSql();
    Query touch(&c);
    // The list's update stamp records who last removed an entry.
    touch.sql() << QStringLiteral("update statuslisten set") << QStringLiteral("update_date = :now, update_user = :userid")
                << QStringLiteral("where id = :slid");
    touch.setParam(QStringLiteral("now"), now);
    touch.setParam(QStringLiteral("userid"), CurrentUser.Id);
    touch.setParam(QStringLiteral("slid"), slid);
    touch.execSql();
}

void uMainTabRepMeldeList::ToolButton_RepMessageListDelClick()
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    const int slid = selectedListId();
    if (slid <= 0)
        return;
    Query& e = entries();
    // shownEmpty means the grid shows no entry of the selected list, so the question is about
    // deleting the list itself.
    const bool shownEmpty = !e.active() || e.isEmpty() || e.fieldByName(QStringLiteral("statuslist_id")).asInteger() != slid;
    // Only an order still waiting for its clearing order leaves the list: no question for another.
    if (!shownEmpty && e.fieldByName(QStringLiteral("mstatus")).asInteger() != RepairCodes::OrderClearingOrdered) {
        platform::interaction().warning(entryStays(e, slid));
        refreshLists(slid);
        return;
    }
    // The entry question names the order id, its place and the list; the list question names only
    // the list id.
    const QString question = shownEmpty ? rsreallydeletelist.text().arg(slid)
                                        : rsreallydeleterecord.text()
                                              .arg(e.fieldByName(QStringLiteral("repid")).asInteger())
                                              .arg(OrderPlace(e))
                                              .arg(slid);
    if (!platform::interaction().confirm(question))
        return;
    // Entry and empty list go in one transaction.
    RunWrite([&] {
        // Mode 0 returns without a change when no entry is shown, so for an empty list only the
        // count below decides.
        DeleteStatusListItem(0);
        Query left(&DataModul->ZConnection);
        left.sql() << QStringLiteral("select count(*) as n from statuslistentry where statuslist_id = :slid");
        left.setParam(QStringLiteral("slid"), slid);
        left.open();
        // When the last entry is gone, the list goes with it in the same write.
        if (left.fieldByName(QStringLiteral("n")).asInteger() == 0)
            DeleteStatusListItem(1);
        else if (shownEmpty)
            throw StaleRecord(rslistchangedelsewhere);  // an entry added meanwhile keeps the list
    });
    // Rereads both grids and returns to the list; refreshLists opens the lists in full if they
    // were not open.
    refreshLists(slid);
    // The orders query is refreshed because removing an entry changed its order's status.
    if (DataModul->ZQuery_Mandate.active())
        DataModul->ZQuery_Mandate.refresh();
    // The count of open lists may have fallen, so the notice is rebuilt.
    RefreshStatusListNotice();
}

void uMainTabRepMeldeList::refreshLists(int slid)
{
    Query& q = lists();
    // An unopened query is opened in full instead; otherwise both queries are reread and the
    // cursor returns to the list.
    if (!q.active()) {
        OpenStatusLists();
        return;
    }
    q.refresh();
    entries().refresh();
    if (slid > 0)
        q.locate(QStringLiteral("slid"), slid);
    ZQuery_RepStatusMeldungListAfterScroll();
}

void uMainTabRepMeldeList::ToolButton_RepMessageListPrintClick()
{
    const int slid = selectedListId();
    if (slid > 0)
        printStatusList(slid);
}

void uMainTabRepMeldeList::printStatusList(int slid)
{
    withListAlone(slid, [&](const QString& filter) {
        // The print dialog receives the filter as it was before narrowing, together with both
        // grids, while the lists grid holds only this list.
        documents::ShowPrintDialog(ReportKinds::StatusListen, slid, filter,
                                   {DBGrid_RepStatusMeldeList, DBGrid_RepStatusMeldeListEntry});
    });
}

void uMainTabRepMeldeList::withListAlone(int slid, const std::function<void(const QString& filter)>& step)
{
    Query& q = lists();
    Query& e = entries();
    // Narrows the lists grid to one list and runs step with the former filter text. Filter,
    // selection and painting are restored afterwards, even when step throws.
    const QString filter = q.filter();
    const bool filtered = q.filtered();
    // The chosen entry is remembered so it can be located again after the restore.
    const int sleid = e.active() && !e.isEmpty() ? e.fieldByName(QStringLiteral("sleid")).asInteger() : 0;
    const QString only = QStringLiteral("slid = %1").arg(slid);
    q.setFilter(only);
    q.setFiltered(true);
    // A list that the date or state filter hides is not in the query, so it is reopened with
    // alsoShow and later reopened without it.
    const bool added = q.isEmpty();
    if (added) {
        openStatusLists(slid);
        q.setFilter(only);
        q.setFiltered(true);
    }
    for (QWidget* grid : {static_cast<QWidget*>(DBGrid_RepStatusMeldeList), static_cast<QWidget*>(DBGrid_RepStatusMeldeListEntry)})
        grid->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([&] {
        if (added)
            OpenStatusLists();
        q.setFilter(filter);
        q.setFiltered(filtered);
        q.locate(QStringLiteral("slid"), slid);
        if (sleid > 0 && e.active())
            e.locate(QStringLiteral("sleid"), sleid);
        for (QWidget* grid : {static_cast<QWidget*>(DBGrid_RepStatusMeldeList), static_cast<QWidget*>(DBGrid_RepStatusMeldeListEntry)})
            grid->setUpdatesEnabled(true);
        ZQuery_RepStatusMeldungListAfterScroll();
    });
    step(filter);
}

void uMainTabRepMeldeList::ToolButton_RepMessageListDoneClick()
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    const int slid = selectedListId();
    if (slid <= 0)
        return;
    // Closing cannot be undone: the person sees what it changes first, and the close does that.
    StatusListCloseState asked;
    // asked keeps what the question described, so the close can refuse if the list changed in
    // between.
    const QString question = StatusListCloseQuestion(DataModul->ZConnection, AppConfig.LocationId, slid, &asked);
    if (!question.isEmpty() && !platform::interaction().confirm(question))
        return;
    // Without a question, no state is compared, and closeStatusListIn then finds nothing to close.
    CloseSelectedStatusList(slid, question.isEmpty() ? nullptr : &asked);
    RefreshStatusListNotice();
}

void uMainTabRepMeldeList::CloseSelectedStatusList(int slid, const StatusListCloseState* asked)
{
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    // A list that the grid already shows as reported is left without a message.
    if (lists().active() && lists().locate(QStringLiteral("slid"), slid)
        && lists().fieldByName(QStringLiteral("status")).asInteger() == 1)
        return;
    // The constructor made the main form this object's parent.
    auto* form = static_cast<TKarvex_MainForm*>(parent());
    StatusListClose result = StatusListClose::Unchanged;
    bool committed = false;
    {
        // The wait cursor and the progress panel end with this block, before the grids are
        // refreshed.
        const WaitCursor busy;
        PanelProgress progress(*form, GroupBox_ListProgessLabel);
        // RunWrite's result goes to committed; the throws below use StaleRecord to end the write
        // with a message.
        committed = RunWrite([&] {
            result = closeStatusListIn(DataModul->ZConnection, AppConfig.LocationId, CurrentUser.Id, slid, &progress, asked);
            // Changed while the question was open: the list is shown again as it is.
            if (result == StatusListClose::ChangedSinceAsked)
                throw StaleRecord(rslistchangedsinceasked);
            // Reported or deleted on another workstation meanwhile: nothing was closed here.
            if (result != StatusListClose::Closed)
                throw StaleRecord(rslistchangedelsewhere);
        });
    }
    // The grids are refreshed in every case, so a list that changed elsewhere shows its current
    // state.
    refreshLists(slid);
    if (!committed || result != StatusListClose::Closed)
        return;
    // Mail and print follow only a committed close.
    if (documents::MailDue(MailCodes::StatusReport))
        MailStatusList(slid);
    if (platform::interaction().confirm(rsprintclosedlist))
        printStatusList(slid);
}

void uMainTabRepMeldeList::MailStatusList(int slid)
{
    withListAlone(slid, [&](const QString&) {
        Query& q = lists();
        // A clearing-done list is reported without a mail.
        if (q.isEmpty() || q.fieldByName(QStringLiteral("typ")).asInteger() == RepairCodes::ListTypeClearingDone)
            return;
        // The mail goes out while the list is narrowed, so the current row holds that list's type
        // text.
        documents::SendStatusListMail(slid, q.fieldByName(QStringLiteral("CallTyp_SetText")).asString());
    });
}
