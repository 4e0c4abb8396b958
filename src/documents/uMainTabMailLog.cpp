/*
 * Drives the mail log tab of the main form. It lists the current location's maillog rows between
 * two dates, and can also show one mail looked up by its number. The rows can then be filtered in
 * the loaded data by function code and by context. The constructor takes the form's controls, adds
 * the date pickers, the labels and a details panel, and connects the handlers guarded by
 * m_filling. Programmatic changes to those controls are made under a FlagGuard on that same flag.
 * ShowMailLogTab sets the tab up and opens it, OpenMailLog re-reads the query, and
 * SaveMailLogSettings stores the details toggle and the code filter for the next start.
 */
#include "documents/uMainTabMailLog.h"

#include "documents/uMainTabMailLog_resstrings.h"
#include "documents/uMainMailSystem.h"

#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/Query.h"
#include "platform/text/Cp1252.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

using platform::named;

// KARVEX_RS_POINTER expands each entry of the tab's string list into the address of its constant.
std::vector<const platform::ResourceString*> umaintabmaillog_ResourceStrings()
{
    return {KARVEX_UMAINTABMAILLOG_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Every method works on this one query of DataModul, so its SQL, parameters, filter and cursor
// position are state they all share.
platform::Query& mailLog()
{
    return DataModul->ZQuery_MailLog;
}

}  // namespace

// Accepts only ASCII digits, which rejects signed text such as "+5" or "-5" that toInt would
// parse. Empty text passes the loop but fails toInt. "0" yields 0 and is refused, as is a digit
// string too long for an int, because ok comes back false. "0042" gives 42.
std::optional<int> MailSearchNumber(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return number;
}

// Builds the expression for the query's client-side filter. A code of 0 or less means no filter at
// all. Single quotes in the context are doubled, so code 1100 with the context O'Neil gives "func
// = 1100 and context = 'O''Neil'".
QString MailLogFilterText(int mailCode, const QString& context)
{
    if (mailCode <= 0)
        return {};
    QString filter = QStringLiteral("func = ") + QString::number(mailCode);
    if (!context.isEmpty())
        filter += QStringLiteral(" and context = '") + QString(context).replace(u'\'', QStringLiteral("''")) + u'\'';
    return filter;
}

// The SQL is rebuilt on every open because the search variant adds a clause. The query is closed
// before its text is replaced. mlid is the key that locate and refresh work with.
void SetMailLogSql(platform::Query& q, bool withSearch)
{
    q.close();
    q.setKeyField(QStringLiteral("mlid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select ml.id as mlid, ml.mailadresse, ml.username, ml.usergroup, ml.subject, ml.mail,")
            << QStringLiteral("ml.senddate, ml.sendtime, ml.func, ml.sqlid, ml.context, ml.files_attached, ml.tool,")
            << QStringLiteral("case ml.func when 1000 then :inbox when 1100 then :audits when 1500 then :status")
            << QStringLiteral("else '' end as FUNC_SetText")
            << QStringLiteral("from maillog ml")
            << QStringLiteral("where ml.locid = :locid");
    // With a search, a row is listed if it lies in the date range or carries the searched id, so a
    // mail outside the range can still be found.
    if (withSearch)
        q.sql() << QStringLiteral("and ((ml.senddate between :von and :bis) or ml.id = :SearchMailID)");
    else
        q.sql() << QStringLiteral("and ml.senddate between :von and :bis");
    q.sql() << QStringLiteral("order by ml.senddate desc, ml.sendtime desc");
}

// The controls belong to the main form; this object only keeps pointers to them and is itself a
// child of the form.
uMainTabMailLog::uMainTabMailLog(TKarvex_MainForm& mainForm) : QObject(&mainForm)
{
    setObjectName(QStringLiteral("uMainTabMailLog"));
    TabSheet_MailLog = mainForm.TabSheet_MailLog;
    DBGrid_MailLog = mainForm.DBGrid_MailLog;
    Edit_MailFilterID = mainForm.PageControl<QLineEdit>("Edit_MailFilterID");
    ComboBox_FilterMailLog = mainForm.PageControl<QComboBox>("ComboBox_FilterMailLog");
    ComboBox_Filter2MailLog = mainForm.PageControl<QComboBox>("ComboBox_Filter2MailLog");
    ToolButton_MailLogRefresh = mainForm.PageControl<QToolButton>("ToolButton_MailLogRefresh");
    ToolButton_MailLogViewDetailsVisible = mainForm.PageControl<QToolButton>("ToolButton_MailLogViewDetailsVisible");
    ToolButton_MailLogViewDetailsVisibleOff = mainForm.PageControl<QToolButton>("ToolButton_MailLogViewDetailsVisibleOff");
    const std::pair<QToolButton*, QStyle::StandardPixmap> icons[] = {
        {ToolButton_MailLogRefresh, QStyle::SP_BrowserReload},
        {ToolButton_MailLogViewDetailsVisible, QStyle::SP_ArrowDown},
        {ToolButton_MailLogViewDetailsVisibleOff, QStyle::SP_ArrowUp}};
    for (const auto& [button, icon] : icons)
        button->setIcon(platform::standardIcon(icon));
    ToolButton_MailLogViewDetailsVisible->setCheckable(true);
    ToolButton_MailLogViewDetailsVisibleOff->setCheckable(true);
    // Only digits can be typed, but an empty field and "0" are still possible; MailSearchNumber
    // turns both into no search.
    Edit_MailFilterID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit_MailFilterID));
    Edit_MailFilterID->setMaximumWidth(90);
    platform::fitToContents(ComboBox_FilterMailLog);
    platform::fitToContents(ComboBox_Filter2MailLog);
    ComboBox_Filter2MailLog->setMinimumWidth(140);

    // The date range, the number search and the context filter in the row of the page's controls.
    QWidget* row = ComboBox_FilterMailLog->parentWidget();
    // Relies on the controls' row being laid out by a FlowLayout.
    auto* rowLayout = static_cast<platform::FlowLayout*>(row->layout());
    DateTimePicker5 = named(new QDateEdit(row), "DateTimePicker5");
    DateTimePicker6 = named(new QDateEdit(row), "DateTimePicker6");
    for (QDateEdit* picker : {DateTimePicker5, DateTimePicker6}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    Label_MailID = named(new QLabel(row), "Label_MailID");
    Label_MailLogFilter = named(new QLabel(row), "Label_MailLogFilter");
    // Each widget is inserted at the current index of the control it must precede. The second
    // picker is inserted at the filter combo's new index, so it lands after the first picker.
    rowLayout->insertWidget(rowLayout->indexOf(ComboBox_FilterMailLog), DateTimePicker5);
    rowLayout->insertWidget(rowLayout->indexOf(ComboBox_FilterMailLog), DateTimePicker6);
    rowLayout->insertWidget(rowLayout->indexOf(ComboBox_Filter2MailLog), Label_MailLogFilter);
    rowLayout->insertWidget(rowLayout->indexOf(Edit_MailFilterID), Label_MailID);
    Label_MailID->setBuddy(Edit_MailFilterID);
    Label_MailLogFilter->setBuddy(ComboBox_Filter2MailLog);

    // The grid in its group box, the details of the selected mail below.
    auto* pageLayout = static_cast<QBoxLayout*>(TabSheet_MailLog->layout());
    GroupBox3 = named(new QGroupBox(TabSheet_MailLog), "GroupBox3");
    auto* gridBox = new QVBoxLayout(GroupBox3);
    // The grid is taken out of the page layout and moved into GroupBox3, whose title
    // ShowMailLogCount uses for the row count.
    pageLayout->removeWidget(DBGrid_MailLog);
    gridBox->addWidget(DBGrid_MailLog);
    pageLayout->addWidget(GroupBox3, 1);
    Panel_MailDetails = named(new QWidget(TabSheet_MailLog), "Panel_MailDetails");
    auto* details = new QHBoxLayout(Panel_MailDetails);
    details->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    Memo_MailSubject = named(new QPlainTextEdit(Panel_MailDetails), "Memo_MailSubject");
    Memo_MailSubject->setMaximumHeight(48);
    Memo_MailBody = named(new QPlainTextEdit(Panel_MailDetails), "Memo_MailBody");
    Label_MailTool = named(new QLabel(Panel_MailDetails), "Label_MailTool");
    Label_MailTool->setTextFormat(Qt::PlainText);
    for (QPlainTextEdit* memo : {Memo_MailSubject, Memo_MailBody})
        memo->setReadOnly(true);
    texts->addWidget(Memo_MailSubject);
    texts->addWidget(Memo_MailBody, 1);
    texts->addWidget(Label_MailTool);
    GroupBox_MailAttached = named(new QGroupBox(Panel_MailDetails), "GroupBox_MailAttached");
    auto* attached = new QVBoxLayout(GroupBox_MailAttached);
    ListBox_MailLogFileAttached = named(new QListWidget(GroupBox_MailAttached), "ListBox_MailLogFileAttached");
    attached->addWidget(ListBox_MailLogFileAttached);
    GroupBox_MailAttached->setMinimumWidth(260);
    details->addLayout(texts, 2);
    details->addWidget(GroupBox_MailAttached, 1);
    pageLayout->addWidget(Panel_MailDetails, 1);
    // Stays hidden until ShowMailLogTab applies the saved toggle or the user presses one of the
    // two detail buttons.
    Panel_MailDetails->hide();

    // Every filter control calls its handler through guarded() with m_filling, the flag that the
    // FlagGuard blocks below set.
    connect(DateTimePicker5, &QDateEdit::dateChanged, this, guarded(this, &uMainTabMailLog::DateTimePickerChange, m_filling));
    connect(DateTimePicker6, &QDateEdit::dateChanged, this, guarded(this, &uMainTabMailLog::DateTimePickerChange, m_filling));
    connect(Edit_MailFilterID, &QLineEdit::textChanged, this, guarded(this, &uMainTabMailLog::Edit_MailFilterIDChange, m_filling));
    connect(ComboBox_FilterMailLog, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabMailLog::ComboBox_FilterMailLogChange, m_filling));
    connect(ComboBox_Filter2MailLog, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabMailLog::ComboBox_Filter2MailLogChange, m_filling));
    connect(ToolButton_MailLogRefresh, &QToolButton::clicked, this, guarded(this, &uMainTabMailLog::RefreshMailLog, m_filling));
    // The two detail buttons act as one toggle, and neither handler touches the query.
    connect(ToolButton_MailLogViewDetailsVisible, &QToolButton::clicked, this, [this] { SetDetailsVisible(true); });
    connect(ToolButton_MailLogViewDetailsVisibleOff, &QToolButton::clicked, this, [this] { SetDetailsVisible(false); });
    // Each time the cursor moves, the details panel is refilled from the new current row.
    mailLog().setAfterScroll([this](platform::DataSet&) { ZQuery_MailLogAfterScroll(); });
}

// Index 0 is the blank entry and stands for no code; the other entries carry their mail code as
// item data.
int uMainTabMailLog::selectedCode() const
{
    return ComboBox_FilterMailLog->currentIndex() > 0 ? ComboBox_FilterMailLog->currentData().toInt() : 0;
}

// All control changes are made under one FlagGuard, so clearing and refilling the combos and
// setting the dates do not each re-open the query. The list is opened once, explicitly, after the
// guard ends.
void uMainTabMailLog::ShowMailLogTab()
{
    bool details = false;
    {
        const platform::FlagGuard filling(m_filling);
        // A QTabWidget keeps its pages inside an inner widget, so the tab widget is the page's
        // grandparent. If the cast fails, the tab text is left as it is.
        if (auto* tabs = qobject_cast<QTabWidget*>(TabSheet_MailLog->parentWidget()->parentWidget()))
            tabs->setTabText(tabs->indexOf(TabSheet_MailLog), rsmaillog);
        ToolButton_MailLogViewDetailsVisible->setToolTip(rsdetailson);
        ToolButton_MailLogViewDetailsVisibleOff->setToolTip(rsdetailsoff);
        ToolButton_MailLogRefresh->setToolTip(rsrefresh);
        Label_MailID->setText(rsmailid);
        Label_MailLogFilter->setText(rsfilter);
        GroupBox_MailAttached->setTitle(rsfileattached);

        int flt = 0;
        platform::Query& sets = DataModul->ZQuery_UserSets;
        if (sets.active()) {
            DataModul->Open_UserSets();
            // The user's settings row for this grid supplies flt, the filter combo's index, and
            // src, where 1 means the details panel is shown.
            if (sets.locate(QStringLiteral("dbg"), GridId)) {
                flt = sets.fieldByName(QStringLiteral("flt")).asInteger();
                details = sets.fieldByName(QStringLiteral("src")).asInteger() == 1;
            }
        }
        ComboBox_FilterMailLog->clear();
        ComboBox_FilterMailLog->addItem(QString(), 0);
        ComboBox_FilterMailLog->addItem(rsinbox, MailCodes::Inbox);
        ComboBox_FilterMailLog->addItem(rsaudits, MailCodes::Kontrolle);
        ComboBox_FilterMailLog->addItem(rsstatus, MailCodes::StatusReport);
        // Only an index of an actual code entry (1 to 3) is taken; for example, a stored 7 becomes
        // 0. The value is kept so that emptying the search field can return to it.
        m_savedFilter = flt >= 1 && flt < ComboBox_FilterMailLog->count() ? flt : 0;
        ComboBox_FilterMailLog->setCurrentIndex(m_savedFilter);
        ComboBox_Filter2MailLog->clear();
        Edit_MailFilterID->clear();
        const QDate today = QDate::currentDate();
        // The range defaults to the whole current month; in a 30-day month it runs from day 1 to
        // day 30.
        DateTimePicker5->setDate(QDate(today.year(), today.month(), 1));
        DateTimePicker6->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
    SetDetailsVisible(details);
    OpenMailLog();
    setGridColumns();
    // Fills the details from the row the cursor stands on after opening.
    ZQuery_MailLogAfterScroll();
}

// Keeps exactly one of the two detail buttons checked.
void uMainTabMailLog::SetDetailsVisible(bool visible)
{
    ToolButton_MailLogViewDetailsVisible->setChecked(visible);
    ToolButton_MailLogViewDetailsVisibleOff->setChecked(!visible);
    Panel_MailDetails->setVisible(visible);
}

void uMainTabMailLog::setGridColumns()
{
    // A colour text that cannot be parsed becomes an invalid QColor.
    auto color = [](const QString& text) { return platform::parseColorText(text).value_or(QColor()); };
    DBGrid_MailLog->setColors({color(AppConfig.RowColor1), color(AppConfig.RowColor2), color(AppConfig.SelectionColor)});
    const bool layouts = !AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0;
    // A stored column layout is tried only when a users folder is set and a user is logged in; if
    // it loads, the built-in columns below are not applied.
    if (layouts && LoadGridLayout(DBGrid_MailLog))
        return;
    DBGrid_MailLog->setColumns({{QStringLiteral("mlid"), rscolmail.text(), 60, true},
                                {QStringLiteral("senddate"), rscoldate.text(), 80, true},
                                {QStringLiteral("sendtime"), rscoltime.text(), 75, true},
                                {QStringLiteral("FUNC_SetText"), rscolfunction.text(), 90, true},
                                {QStringLiteral("context"), rscoltype.text(), 120, true},
                                {QStringLiteral("sqlid"), rscolrecord.text(), 70, true},
                                {QStringLiteral("username"), rscolsender.text(), 140, true},
                                {QStringLiteral("usergroup"), rscoldepartment.text(), 120, true},
                                {QStringLiteral("mailadresse"), rscolrecipient.text(), 200, true}});
}

// Reads the searched number, chooses the SQL variant, binds the parameters, opens the query and
// then reapplies the code filter.
void uMainTabMailLog::OpenMailLog()
{
    platform::Query& q = mailLog();
    const std::optional<int> search = MailSearchNumber(Edit_MailFilterID->text());
    SetMailLogSql(q, search.has_value());
    q.setParam(QStringLiteral("inbox"), rsinbox.text());
    q.setParam(QStringLiteral("audits"), rsaudits.text());
    q.setParam(QStringLiteral("status"), rsstatus.text());
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.paramByName(QStringLiteral("von")).setAsDate(DateTimePicker5->date());
    q.paramByName(QStringLiteral("bis")).setAsDate(DateTimePicker6->date());
    if (search)
        q.setParam(QStringLiteral("SearchMailID"), *search);
    // The filter of the previous code is removed before opening; applyCodeFilter sets it again
    // when a code is chosen.
    q.setFiltered(false);
    q.setFilter(QString());
    q.open();
    // With no code chosen, a context has nothing to narrow, so the context combo is disabled.
    if (ComboBox_FilterMailLog->currentIndex() <= 0)
        ComboBox_Filter2MailLog->setEnabled(false);
    else
        applyCodeFilter();
    // Moves the cursor to the searched mail if it is among the rows.
    if (search)
        q.locate(QStringLiteral("mlid"), *search);
    ShowMailLogCount();
}

// Publishes the code filter in ListFilter.MailLogFilter, refills the context combo and applies the
// filter to the loaded rows.
void uMainTabMailLog::applyCodeFilter()
{
    platform::Query& q = mailLog();
    const int code = selectedCode();
    ListFilter.MailLogFilter = MailLogFilterText(code, {});
    {
        const platform::FlagGuard filling(m_filling);
        ComboBox_Filter2MailLog->clear();
        ComboBox_Filter2MailLog->addItem(QString());
        if (code > 0) {
            // The contexts come from all of the location's mails with this code, not only from the
            // rows of the current date range. Empty contexts are left out.
            platform::Query contexts(&DataModul->ZConnection);
            contexts.sql() << QStringLiteral("select distinct context from maillog ml")
                           << QStringLiteral("where locid = :locid and func = :func");
            contexts.setParam(QStringLiteral("locid"), AppConfig.LocationId);
            contexts.setParam(QStringLiteral("func"), code);
            contexts.open();
            for (contexts.first(); !contexts.eof(); contexts.next())
                if (const QString context = contexts.field(0).asString(); !context.isEmpty())
                    ComboBox_Filter2MailLog->addItem(context);
        }
        // The blank first entry means no context filter, so choosing a new code always starts
        // without one.
        ComboBox_Filter2MailLog->setCurrentIndex(0);
        ComboBox_Filter2MailLog->setEnabled(code > 0);
    }
    q.setFilter(ListFilter.MailLogFilter);
    // An empty filter string turns filtering off instead of applying an empty expression.
    q.setFiltered(!ListFilter.MailLogFilter.isEmpty());
    q.first();
    ShowMailLogCount();
}

// Returns whether a number search was held. The field is cleared under the guard, so
// Edit_MailFilterIDChange does not re-open the list as well.
bool uMainTabMailLog::clearSearch()
{
    if (Edit_MailFilterID->text().isEmpty())
        return false;
    {
        const platform::FlagGuard filling(m_filling);
        Edit_MailFilterID->clear();
    }
    return true;
}

void uMainTabMailLog::ComboBox_FilterMailLogChange()
{
    // A search held: the list is read again without it, keeping the code just chosen.
    if (clearSearch())
        OpenMailLog();
    else
        applyCodeFilter();
    ZQuery_MailLogAfterScroll();
}

// The filter combines the chosen code with the chosen context, for example 1500 and extern give
// "func = 1500 and context = 'extern'". The blank context entry filters by code alone, and with no
// code there is no filter.
void uMainTabMailLog::ComboBox_Filter2MailLogChange()
{
    if (clearSearch())
        OpenMailLog();
    platform::Query& q = mailLog();
    const int code = selectedCode();
    const QString context = ComboBox_Filter2MailLog->currentIndex() > 0 ? ComboBox_Filter2MailLog->currentText() : QString();
    const QString filter = code > 0 ? MailLogFilterText(code, context) : QString();
    q.setFilter(filter);
    q.setFiltered(!filter.isEmpty());
    q.first();
    ShowMailLogCount();
    ZQuery_MailLogAfterScroll();
}

// A number search resets both combos and the shared filter text, so a code filter cannot hide the
// searched mail. Emptying the field restores the filter index loaded at start. The combos change
// under the guard, and the list is then re-read once.
void uMainTabMailLog::Edit_MailFilterIDChange()
{
    {
        const platform::FlagGuard filling(m_filling);
        if (!Edit_MailFilterID->text().isEmpty()) {
            ComboBox_FilterMailLog->setCurrentIndex(0);
            ComboBox_Filter2MailLog->setCurrentIndex(0);
            ListFilter.MailLogFilter.clear();
        } else {
            ComboBox_FilterMailLog->setCurrentIndex(m_savedFilter);
        }
    }
    OpenMailLog();
    ZQuery_MailLogAfterScroll();
}

// A date change ends any number search.
void uMainTabMailLog::DateTimePickerChange()
{
    clearSearch();
    // Only the end date is corrected, whichever picker was changed. For example, a start on the
    // 10th with an end on the 5th moves the end to the 10th; this happens under the guard, so the
    // handler does not run a second time.
    if (DateTimePicker6->date() < DateTimePicker5->date()) {
        {
            const platform::FlagGuard filling(m_filling);
            DateTimePicker6->setDate(DateTimePicker5->date());
        }
    }
    OpenMailLog();
    ZQuery_MailLogAfterScroll();
}

// Shows the number of rows after filtering in the grid's group title, in singular or plural form,
// and leaves the title blank when there are none.
void uMainTabMailLog::ShowMailLogCount()
{
    platform::Query& q = mailLog();
    if (!q.active())
        return;
    const int n = q.recordCount();
    if (n == 0)
        GroupBox3->setTitle(QString());
    else
        GroupBox3->setTitle(platform::countText(n, rsdatensatz, rsdatensaetze));
}

void uMainTabMailLog::ZQuery_MailLogAfterScroll()
{
    // The panel is cleared first, so an inactive or empty query, or a row without an id, leaves it
    // blank.
    Memo_MailSubject->clear();
    Memo_MailBody->clear();
    ListBox_MailLogFileAttached->clear();
    Label_MailTool->clear();
    platform::Query& q = mailLog();
    if (!q.active() || q.isEmpty() || q.fieldByName(QStringLiteral("mlid")).isNull())
        return;
    Memo_MailSubject->setPlainText(q.fieldByName(QStringLiteral("subject")).asString());
    // The body is stored as bytes in Windows-1252 and decoded for display.
    Memo_MailBody->setPlainText(platform::fromCp1252(q.fieldByName(QStringLiteral("mail")).asBytes()));
    // Any run of CR and LF separates the names and empty parts are dropped, so
    // "a.pdf\r\nb.pdf\r\n" gives two entries.
    const QStringList files = q.fieldByName(QStringLiteral("files_attached")).asString().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    ListBox_MailLogFileAttached->addItems(files);
    Label_MailTool->setText(q.fieldByName(QStringLiteral("tool")).asString());
}

void uMainTabMailLog::RefreshMailLog()
{
    platform::Query& q = mailLog();
    if (!q.active())
        return;
    // The current id is remembered so that the cursor can return to the same mail after the
    // refresh; with no rows, no locate is done.
    const QVariant current = q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("mlid")).asVariant();
    q.refresh();
    if (current.isValid())
        q.locate(QStringLiteral("mlid"), current);
    ShowMailLogCount();
    ZQuery_MailLogAfterScroll();
}

void uMainTabMailLog::SaveMailLogSettings()
{
    // Stores the details toggle as 1 or 0 and the filter combo's index under GridId; qMax keeps -1
    // from an empty combo out of the setting.
    SaveUserSet(GridId, 0, ToolButton_MailLogViewDetailsVisible->isChecked() ? 1 : 0, 0, 0,
                qMax(0, ComboBox_FilterMailLog->currentIndex()));
}
