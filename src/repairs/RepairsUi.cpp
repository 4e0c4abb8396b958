/*
 * Collects helpers shared by the repair dialogs: codes read from combo boxes, row and name checks
 * that refuse a write by throwing StaleRecord, and a delete of a listed row. It also holds search
 * filtering and rereading of a data set, widget builders, risk panel colours, ticket address
 * handling, inspection captions and per-user grid layouts. The row and name checks run in whatever
 * transaction is open on their connection. DeleteListedRow opens its own through RunWrite.
 */
#include "repairs/RepairsUi.h"

#include "repairs/RepairRecords.h"

#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "core/GridLook.h"
#include "core/Karvex_MainData.h"
#include "core/RecordSnapshot.h"

#include "platform/db/DbError.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/StandardIcons.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QUrl>

namespace {


}  // namespace

int IndexOfCode(const QComboBox* box, int code)
{
    return box->findData(code);
}

int SelectedCode(const QComboBox* box)
{
    // Returns 0 both when nothing is selected and when the selected item's code is 0.
    return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}

void LockRowOrRefuse(const QString& table, int id, const QString& message)
{
    platform::Query q(&DataModul->ZConnection);
    // The table name is spliced into the statement, while the id is bound. for update holds the
    // row until the transaction ends, and a missing row throws the given message.
    q.sql() << QStringLiteral("select id from ") + table + QStringLiteral(" where id = :id for update");
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (q.isEmpty())
        throw StaleRecord(message);
}

void RequireFreeName(platform::Connection& c, const QString& table, const QString& column, int locid,
                     const QString& name, int ownId, const QString& message)
{
    platform::Query same(&c);
    same.sql() << QStringLiteral("select id from ") + table + QStringLiteral(" where locid = :locid and ") + column
                      + QStringLiteral(" = :name");
    same.setParam(QStringLiteral("locid"), locid);
    same.setParam(QStringLiteral("name"), name);
    same.open();
    // Any matching row other than ownId refuses the name. With ownId 0 every match refuses, while
    // a rename of id 5 that finds only row 5 passes.
    for (same.first(); !same.eof(); same.next())
        if (same.fieldByName(QStringLiteral("id")).asInteger() != ownId)
            throw StaleRecord(message);
}

bool DeleteListedRow(const platform::DataSet& list, const QString& keyField, const QString& table,
                     const QStringList& shownColumns, const std::function<int(int)>& useCount, const QString& inUse,
                     const QString& goneMessage)
{
    const int id = list.fieldByName(keyField).asInteger();
    RecordSnapshot shown(table, shownColumns);
    // The snapshot is taken from the list before the transaction, and lockUnchanged compares
    // against it inside the transaction with goneMessage as its message.
    shown.take(list, id);
    return RunWrite([&] {
        shown.lockUnchanged(goneMessage);
        // The use count is read after lockUnchanged and fills %1; for example, 3 uses give the
        // in-use text with 3.
        if (const int uses = useCount(id); uses > 0)
            throw StaleRecord(inUse.arg(uses));
        platform::Query remove(&DataModul->ZConnection);
        remove.sql() << QStringLiteral("delete from ") + table << QStringLiteral("where id = :id");
        remove.setParam(QStringLiteral("id"), id);
        remove.execSql();
    });
}

QString OrderPlace(const platform::DataSet& row)
{
    const auto text = [&row](const char* field) { return row.fieldByName(QLatin1String(field)).asString().trimmed(); };
    QString rowAndLevel = text("rowname");
    // Example: anlage A, rowname R2, level 3 and an empty position give A - R2 (3). With no
    // rowname, the level stands alone as (3).
    if (const QString level = text("level"); !level.isEmpty())
        rowAndLevel += (rowAndLevel.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (")) + level + u')';
    // An installation or row deleted since leaves its part out.
    QStringList parts{text("anlage"), rowAndLevel, text("position")};
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" - "));
}

void ApplySearchFilter(platform::DataSet& data, const QString& fieldName, const QString& text)
{
    if (!data.active())
        return;
    try {
        data.setFiltered(true);
        // Empty text clears the filter expression; otherwise a LIKE condition from filterContains
        // applies. A non-empty text then also moves the cursor to a matching row with locate.
        data.setFilter(text.isEmpty() ? QString() : fieldName + QStringLiteral(" LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
    } catch (const platform::DbError&) {
        // A pattern the filter cannot use is ignored.
    }
    if (!text.isEmpty())
        data.locate(fieldName, text);
}

void RereadKeepingRow(platform::DataSet& data, const QString& keyField, int id)
{
    // The position is taken before refresh. An id of 0, or one no longer present, returns the
    // cursor to that row number instead.
    const int position = data.recNo();
    data.refresh();
    if (id <= 0 || !data.locate(keyField, id))
        data.moveTo(position);
}

QHBoxLayout* ToolAndSearchRow(QWidget* dialog, std::initializer_list<QToolButton*> buttons, QLabel* label, QLineEdit* edit)
{
    auto* row = new QHBoxLayout();
    auto* bar = new QToolBar(dialog);
    for (QToolButton* b : buttons)
        bar->addWidget(b);
    row->addWidget(bar);
    row->addWidget(label);
    row->addWidget(edit, 1);
    // The buddy lets the label's mnemonic move focus to the edit.
    label->setBuddy(edit);
    return row;
}

QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = named(new QLabel(parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* toolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    return toolButton(parent, name, platform::standardIcon(icon));
}

QToolButton* toolButton(QWidget* parent, const char* name, const QIcon& icon)
{
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(icon);
    return button;
}

void SetRiskPanelColors(QLabel* panel, int risiko)
{
    const RiskColors colors = RiskGroupColors(risiko);
    panel->setAutoFillBackground(colors.background.isValid());
    // Without a risk colour, the label goes back to a default palette and no filled background.
    if (!colors.background.isValid()) {
        panel->setPalette(QPalette());
        return;
    }
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colors.background);
    palette.setColor(QPalette::WindowText, colors.text);
    panel->setPalette(palette);
}

void ShowTicketAsLink(QLabel* label, bool link)
{
    platform::setTextColor(label, link ? label->palette().color(QPalette::Link) : QColor());
}

QString TicketAddress(const QString& ticket)
{
    const QString trimmed = ticket.trimmed();
    if (AppConfig.TicketUrl.isEmpty() || trimmed.isEmpty())
        return {};
    const QUrl base(AppConfig.TicketUrl);
    // Only an http or https base is used. The ticket is percent-encoded and added after a slash;
    // for example, ticket AB 1/2 is appended as AB%201%2F2.
    if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        return {};
    return AppConfig.TicketUrl + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(trimmed));
}

QString StripTicketAddress(const QString& typed)
{
    const QString address = AppConfig.TicketUrl;
    const QString trimmed = typed.trimmed();
    // Removes the configured address prefix when the typed text starts with it; otherwise the
    // trimmed text is returned as typed.
    if (address.isEmpty() || !trimmed.startsWith(address))
        return trimmed;
    return trimmed.mid(address.size()).trimmed();
}

QString KontrolleText(int kontrollId, const QString& typeText, const QDate& start)
{
    if (kontrollId <= 0)
        return {};
    return typeText + QStringLiteral(" (") + QString::number(kontrollId) + QStringLiteral(") ") + QStringLiteral(" - ")
           + start.toString(QStringLiteral("dd.MM.yyyy"));
}

namespace {

bool userHasLayouts()
{
    // Layouts need a users directory and a logged-in user with a positive id.
    return !AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0;
}

}  // namespace

bool LoadUserGridLayout(platform::DBGrid* grid)
{
    // Also returns false when no layout is kept for the user, so the caller sets its default
    // columns.
    return userHasLayouts() && LoadGridLayout(grid);
}

void SaveUserGridLayout(const platform::DBGrid* grid)
{
    if (userHasLayouts())
        SaveGridLayout(grid);
}
