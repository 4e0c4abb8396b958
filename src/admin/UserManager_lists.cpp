/*
 * Helpers shared by the user manager's lists: tool-bar buttons, record-count and sort captions,
 * text search on a loaded data set, grid colours, saved combo-box indexes, and the trainings
 * list's SQL, colours, status text and certificate export. The write helpers run in a fixed order
 * inside a caller's write. lockSiteUsers locks the site's user rows and returns the active
 * user-manager count. The caller then makes its change, and requireUserManagerLeft counts again
 * and throws StaleRecord if the count fell to zero. requireShownCertificate likewise locks one
 * training row and compares its file checksum with the `filesum` the list loaded through
 * setTrainingsSql.
 */
#include "admin/UserManager_lists.h"

#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"

#include "admin/UserManager_resstrings.h"

#include "platform/db/DataSet.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"
#include "platform/files/Paths.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSaveFile>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace UserManagerTexts;

namespace usermanager {

QToolButton* toolButton(QToolBar* bar, const char* name, int standardPixmap)
{
    // The button gets its object name from `name` and is added to the bar, so the bar lays it out
    // and its parent is the bar.
    auto* button = platform::named(new QToolButton(bar), name);
    button->setIcon(platform::standardIcon(QStyle::StandardPixmap(standardPixmap)));
    bar->addWidget(button);
    return button;
}

QString recordCountCaption(int count)
{
    // Zero has its own text instead of a count, so an empty list never reads "0 Datensätze".
    if (count == 0)
        return rsnodata;
    return platform::countText(count, rsrecord, rsrecords);
}

void setSortDirectionCaption(QCheckBox* box)
{
    box->setText(box->isChecked() ? QString(QChar(0x25BC)) : QString(QChar(0x25B2)));
}

void applySearch(platform::DataSet& list, const QString& field, const QString& text)
{
    // Filtering stays switched on even for an empty text; the empty filter string is what lets
    // every row through again.
    list.setFiltered(true);
    if (text.isEmpty()) {
        list.setFilter(QString());
        return;
    }
    // The filter runs first, so locate searches only the rows that still match. For the text
    // "mei", the field must contain "mei", and the cursor moves to the first match that begins
    // with it.
    list.setFilter(field + QStringLiteral(" LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
    list.locate(field, text, platform::LocateOption::CaseInsensitive | platform::LocateOption::PartialKey);
}

void setUpGrid(platform::DBGrid* grid, int gridId)
{
    grid->setGridId(gridId);
    // A settings text that does not parse becomes a default-constructed (invalid) QColor instead
    // of failing.
    auto colour = [](const QString& text) { return platform::parseColorText(text).value_or(QColor()); };
    grid->setColors({colour(AppConfig.RowColor1), colour(AppConfig.RowColor2), colour(AppConfig.SelectionColor)});
}

int savedIndex(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentIndex();
}

void selectSavedIndex(QComboBox* box, int index)
{
    // An index saved for a longer list falls back to the first entry: with 3 entries, a saved 5
    // selects 0.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

int userSetValue(int gridId, const char* column)
{
    platform::Query& sets = DataModul->ZQuery_UserSets;
    // The lookup key has two fields, the current user's id and the grid id. An inactive query or a
    // missing row both give 0.
    if (!sets.active() || !sets.locate(QStringLiteral("users_id;dbg"), QVariantList{CurrentUser.Id, gridId}))
        return 0;
    return sets.fieldByName(QLatin1String(column)).asInteger();
}

void setTrainingsSql(platform::Query& t, const QString& condition)
{
    // The old statement is cleared first, so each call replaces the text instead of appending to
    // it.
    t.sql().clear();
    t.sql().add(QStringLiteral("select s.id as sid, s.expert_id, s.confirm, s.sdatum, s.expired, s.cancelexpired, s.name,"));
    // Only a flag and an md5 of the file column are loaded. The list never carries the bytes, yet
    // it can later tell whether the stored file changed.
    t.sql().add(QStringLiteral("(s.fanlage is not null) as hasfile, md5(s.fanlage) as filesum"));
    t.sql().add(QStringLiteral("from schulungen s"));
    t.sql().add(QStringLiteral("left join users u on u.id = s.expert_id"));
    // `condition` is pasted into the text as it stands, so it must be valid SQL in terms of the
    // aliases s and u.
    t.sql().add(QStringLiteral("where ") + condition);
    t.sql().add(QStringLiteral("order by sdatum desc"));
}

void requireShownCertificate(const platform::DataSet& trainings)
{
    // `for update` holds the training row until the caller's write ends, so no other workstation
    // can replace the file between this check and the change.
    platform::Query now(&DataModul->ZConnection);
    now.sql().add(QStringLiteral("select md5(fanlage) as filesum from schulungen where id = :sid for update"));
    now.paramByName(QStringLiteral("sid")).setAsInteger(trainings.fieldByName(QStringLiteral("sid")).asInteger());
    now.open();
    // A row deleted elsewhere since the list was loaded is refused the same way as a changed file.
    if (now.isEmpty())
        throw StaleRecord();
    const platform::Field& stored = now.fieldByName(QStringLiteral("filesum"));
    const platform::Field& shown = trainings.fieldByName(QStringLiteral("filesum"));
    // Null is compared on its own, so a file added or removed since loading counts as a change
    // even if both values read as the same string.
    if (stored.isNull() != shown.isNull() || stored.asString() != shown.asString())
        throw StaleRecord();
}

QColor trainingColour(int confirm, bool withCertificate)
{
    // A certificate overrides every confirm state.
    if (withCertificate)
        return QColor(0, 0, 255);
    switch (confirm) {
    case -1: return QColor(255, 0, 0);
    case 0: return QColor(0x80, 0x40, 0x00);
    case 1: return QColor(0x00, 0x80, 0x00);
    // Confirm 2 takes the palette's Dark colour, so it follows the style; any value other than -1,
    // 0, 1 or 2 is black.
    case 2: return QApplication::palette().color(QPalette::Dark);
    default: return QColor(0, 0, 0);
    }
}

QString trainingStatusText(const platform::DataSet& t)
{
    const platform::Field& end = t.fieldByName(QStringLiteral("expired"));
    QString status;
    if (end.isNull())
        status = rsneverexpires;
    else
        status = (t.fieldByName(QStringLiteral("confirm")).asInteger() == 2 ? rsexpiredsince.text() : rsvaliduntil.text())
                 + u' ' + end.displayText();
    const int alternative = t.fieldByName(QStringLiteral("cancelexpired")).asInteger();
    // Only 0 (internal) and 1 (external) add the "oder …" part; any other value leaves the status
    // without an alternative.
    if (alternative == 0 || alternative == 1)
        status += QStringLiteral(" | ") + rsor.text() + u' '
                  + (alternative == 0 ? rsatleastoneinternalaudit.text() : rsatleastoneexternalaudit.text());
    return status;
}

void saveAndOpenCertificate(int trainingId, const QString& proposedName)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.startFolder = platform::specialFolder(platform::SpecialFolder::Documents);
    request.filter = rspdffilter;
    request.defaultExtension = QStringLiteral(".pdf");
    request.proposedName = proposedName;
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    // Cancelling the dialog returns before the database is read.
    if (!chosen.accepted)
        return;
    platform::Query document(&DataModul->ZConnection);
    document.sql().add(QStringLiteral("select fanlage from schulungen where id = :sid"));
    document.paramByName(QStringLiteral("sid")).setAsInteger(trainingId);
    document.open();
    // A training deleted meanwhile, or one without a file, ends here without a message and without
    // creating the chosen file.
    if (document.isEmpty() || document.fieldByName(QStringLiteral("fanlage")).isNull())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file at that path as it was.
    QSaveFile file(chosen.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.fieldByName(QStringLiteral("fanlage")).asBytes()) < 0
        || !file.commit()) {
        platform::interaction().error(file.errorString() + QStringLiteral(": ") + chosen.path);
        return;
    }
    // The file is opened only after a successful commit.
    platform::interaction().openWrittenFile(chosen.path);
}

int activeUserManagers()
{
    platform::Query managers(&DataModul->ZConnection);
    managers.sql().add(QStringLiteral("select count(*) as managers from users"));
    // Only rows with an account and the user-manager right count. A null `disact` counts as
    // active, as does any value other than 1.
    managers.sql().add(QStringLiteral("where locid = :locid and account = 1 and ruserm = 1 and coalesce(disact, 0) <> 1"));
    managers.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    managers.open();
    return managers.fieldByName(QStringLiteral("managers")).asInteger();
}

int lockSiteUsers()
{
    platform::Query lock(&DataModul->ZConnection);
    // The rows are locked before counting, so two writes at once cannot both see one remaining
    // manager and each take it away.
    lock.sql().add(QStringLiteral("select id from users where locid = :locid for update"));
    lock.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    lock.open();
    return activeUserManagers();
}

void requireUserManagerLeft(int before, const QString& message)
{
    // With no active manager before the change, nothing is refused, so a site that already had
    // none can still be edited.
    if (before > 0 && activeUserManagers() == 0)
        throw StaleRecord(message.isEmpty() ? QString(rsuc_nousermanagerleft) : message);
}

}  // namespace usermanager
