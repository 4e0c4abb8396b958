#include "admin/UserManager_lists.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "admin/UserManager_resstrings.h"

#include "platform/db/DataSet.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace UserManagerTexts;

namespace usermanager {

QToolButton* toolButton(QToolBar* bar, const char* name, int standardPixmap)
{
    auto* button = platform::named(new QToolButton(bar), name);
    button->setIcon(bar->style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
    bar->addWidget(button);
    return button;
}

QString recordCountCaption(int count)
{
    if (count == 0)
        return rsnodata;
    return QString::number(count) + u' ' + (count == 1 ? rsrecord.text() : rsrecords.text());
}

void setSortDirectionCaption(QCheckBox* box)
{
    box->setText(box->isChecked() ? QString(QChar(0x25BC)) : QString(QChar(0x25B2)));
}

void applySearch(platform::DataSet& list, const QString& field, const QString& text)
{
    list.setFiltered(true);
    if (text.isEmpty()) {
        list.setFilter(QString());
        return;
    }
    QString pattern = u'*' + text + u'*';
    pattern.replace(u'\'', QStringLiteral("''"));
    list.setFilter(field + QStringLiteral(" LIKE '") + pattern + u'\'');
    list.locate(field, text, platform::LocateOption::CaseInsensitive | platform::LocateOption::PartialKey);
}

void setUpGrid(platform::DBGrid* grid, int gridId)
{
    grid->setGridId(gridId);
    auto colour = [](const QString& text) { return platform::parseColorText(text).value_or(QColor()); };
    grid->setColors({colour(AppConfig.RowColor1), colour(AppConfig.RowColor2), colour(AppConfig.SelectionColor)});
}

int savedIndex(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentIndex();
}

void selectSavedIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

int userSetValue(int gridId, const char* column)
{
    platform::Query& sets = DataModul->ZQuery_UserSets;
    if (!sets.active() || !sets.locate(QStringLiteral("users_id;dbg"), QVariantList{CurrentUser.Id, gridId}))
        return 0;
    return sets.fieldByName(QLatin1String(column)).asInteger();
}

}  // namespace usermanager
