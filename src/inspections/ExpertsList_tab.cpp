// The staff grid and the firm controls of the inspections page, and their commands.
#include "inspections/ExpertsList.h"

#include "inspections/ExpertsList_resstrings.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/umaintabkontrollen.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace expertslist;
using inspectionsui::named;

namespace {

const QColor Red(0xFF, 0, 0);
const QColor Blue(0, 0, 0xFF);

platform::Query& inspections()
{
    return DataModul->ZQuery_Kontrollen;
}

platform::Query& staff()
{
    return DataModul->ZQuery_Kontrollusers;
}

bool hasRow(const platform::DataSet& list)
{
    return list.active() && !list.isEmpty();
}

// Entries by entry number from 0: even ones take the first row colour, odd ones the second,
// selected ones the selection colour with white text.
class EmployeeRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const platform::GridColors colors = inspectionsui::settingsGridColors();
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const bool selected = o.state & QStyle::State_Selected;
        const QColor back = selected ? colors.selection : (index.row() % 2 == 0 ? colors.row1 : colors.row2);
        painter->fillRect(o.rect, back.isValid() ? back : o.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(selected ? QColor(Qt::white) : o.palette.color(QPalette::Text));
        painter->drawText(o.rect.adjusted(2, 0, -2, 0), Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, o.text);
    }
};

}  // namespace

ExpertsListTab::ExpertsListTab(TKarvex_MainForm& form, MainTabKontrollen& tab) : QObject(&tab), m_tab(tab)
{
    Edit_Firma = form.PageControl<QLineEdit>("Edit_Firma");
    Edit_FirmaMitarbeiter = form.PageControl<QLineEdit>("Edit_FirmaMitarbeiter");
    ToolButton_KontrollenExternSave = form.PageControl<QToolButton>("ToolButton_KontrollenExternSave");
    ToolButton_KontrollenExternClear = form.PageControl<QToolButton>("ToolButton_KontrollenExternClear");
    ListBox_FirmaMitarbeiter = form.PageControl<QListWidget>("ListBox_FirmaMitarbeiter");
    placeFirmControls(form);
    ListBox_FirmaMitarbeiter->setItemDelegate(new EmployeeRowsDelegate(ListBox_FirmaMitarbeiter));
    ListBox_FirmaMitarbeiter->setSelectionMode(QAbstractItemView::SingleSelection);
    Edit_Firma->setMaxLength(255);

    tab.DBGrid_KontrollUsers->setPaintHook([this](platform::CellPaint& cell) { paintStaff(cell); });
    auto guarded = [this](void (ExpertsListTab::*handler)()) { return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); }; };
    connect(tab.ToolButton_KontrollenExpertAdd, &QToolButton::clicked, this, guarded(&ExpertsListTab::ToolButton_KontrollenExpertAddClick));
    connect(tab.ToolButton_KontrollenExpertDelete, &QToolButton::clicked, this,
            guarded(&ExpertsListTab::ToolButton_KontrollenExpertDeleteClick));
    connect(tab.ToolButton_KontrollenExpertValidity, &QToolButton::clicked, this,
            guarded(&ExpertsListTab::ToolButton_KontrollenExpertValidityClick));
    connect(tab.DBGrid_KontrollUsers, &platform::DBGrid::dblClick, this, guarded(&ExpertsListTab::ToolButton_KontrollenExpertValidityClick));
    connect(ToolButton_KontrollenExternSave, &QToolButton::clicked, this, guarded(&ExpertsListTab::ToolButton_KontrollenExternSaveClick));
    connect(ToolButton_KontrollenExternClear, &QToolButton::clicked, this, guarded(&ExpertsListTab::ToolButton_KontrollenExternClearClick));
    connect(Edit_Firma, &QLineEdit::textChanged, this, [this] { Edit_FirmaChange(); });
    connect(Edit_FirmaMitarbeiter, &QLineEdit::returnPressed, this, [this] { Edit_FirmaMitarbeiterKeyPress(); });
    connect(ListBox_FirmaMitarbeiter, &QListWidget::itemDoubleClicked, this, [this] { ListBox_FirmaMitarbeiterDblClick(); });
    tab.inspectionShown.add([this] { ShowKontrollFirma(); });
}

// The firm's name, the employee line and the employee list with their labels, beside the staff
// grid, unless the page lays them out itself.
void ExpertsListTab::placeFirmControls(TKarvex_MainForm& form)
{
    Label_Firma = form.PageControl<QLabel>("Label_Firma");
    Label_FirmaMitarbeiter = form.PageControl<QLabel>("Label_FirmaMitarbeiter");
    if (ListBox_FirmaMitarbeiter && Label_Firma && Label_FirmaMitarbeiter)
        return;
    auto* panel = named(new QWidget(form.TabSheet_Kontrollen), "Panel_FirmaData");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    Label_Firma = named(new QLabel(panel), "Label_Firma");
    Label_FirmaMitarbeiter = named(new QLabel(panel), "Label_FirmaMitarbeiter");
    if (!ListBox_FirmaMitarbeiter)
        ListBox_FirmaMitarbeiter = named(new QListWidget(panel), "ListBox_FirmaMitarbeiter");
    grid->addWidget(Label_Firma, 0, 0);
    grid->addWidget(Edit_Firma, 1, 0);
    grid->addWidget(Label_FirmaMitarbeiter, 2, 0);
    grid->addWidget(Edit_FirmaMitarbeiter, 3, 0);
    grid->addWidget(ListBox_FirmaMitarbeiter, 4, 0);
    grid->setRowStretch(4, 1);
    if (auto* splitter = qobject_cast<QSplitter*>(m_tab.DBGrid_KontrollUsers->parentWidget()))
        splitter->insertWidget(splitter->indexOf(m_tab.DBGrid_KontrollUsers) + 1, panel);
}

void ExpertsListTab::SetCaptions()
{
    Label_Firma->setText(rsextcompany);
    Label_FirmaMitarbeiter->setText(rsextemployees);
    m_tab.ToolButton_KontrollenExpertAdd->setToolTip(rsadduser);
    m_tab.ToolButton_KontrollenExpertDelete->setToolTip(rsdeluser);
    m_tab.ToolButton_KontrollenExpertValidity->setToolTip(rsuservalidity);
    ToolButton_KontrollenExternSave->setToolTip(rscompanysave);
    ToolButton_KontrollenExternClear->setToolTip(rscompanyclear);
}

int ExpertsListTab::currentKid() const
{
    return hasRow(inspections()) ? inspections().fieldByName(QStringLiteral("kid")).asInteger() : -1;
}

bool ExpertsListTab::currentClosed() const
{
    return hasRow(inspections()) && inspections().fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed;
}

QStringList ExpertsListTab::employees() const
{
    QStringList names;
    for (int i = 0; i < ListBox_FirmaMitarbeiter->count(); ++i)
        if (const QString name = KontrollFirmaText(ListBox_FirmaMitarbeiter->item(i)->text()); !name.isEmpty())
            names << name;
    return names;
}

void ExpertsListTab::enableFirmButtons(bool enabled)
{
    ToolButton_KontrollenExternSave->setEnabled(enabled);
    ToolButton_KontrollenExternClear->setEnabled(enabled);
}

void ExpertsListTab::ShowKontrollFirma()
{
    const bool current = currentKid() > 0;
    {
        const QSignalBlocker block(Edit_Firma);
        Edit_Firma->setText(current ? inspections().fieldByName(QStringLiteral("firma")).asString() : QString());
    }
    ListBox_FirmaMitarbeiter->clear();
    if (current)
        ListBox_FirmaMitarbeiter->addItems(KontrollFirmaEmployees(inspections().fieldByName(QStringLiteral("firmam")).asString()));
    Edit_FirmaMitarbeiter->clear();
    const bool editable = current && inspectionsui::hasKontrollenRight() && !currentClosed()
                          && inspections().fieldByName(QStringLiteral("typ")).asInteger() == KontrollCodes::External;
    for (QWidget* control : {static_cast<QWidget*>(Edit_Firma), static_cast<QWidget*>(Edit_FirmaMitarbeiter),
                             static_cast<QWidget*>(ListBox_FirmaMitarbeiter)})
        control->setEnabled(editable);
    enableFirmButtons(editable && (!Edit_Firma->text().isEmpty() || ListBox_FirmaMitarbeiter->count() > 0));
}

void ExpertsListTab::paintStaff(platform::CellPaint& cell) const
{
    if (cell.fieldName.compare(QLatin1String("Expert_SetText"), Qt::CaseInsensitive) == 0)
        cell.alignment = Qt::AlignCenter;
    if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
        return;
    if (cell.value(QStringLiteral("validity")).toInt() <= 0)
        cell.textColor = Red;
    else
        cell.textColor = cell.value(QStringLiteral("expert")).toInt() == 1 ? Blue : QColor(Qt::black);
}

void ExpertsListTab::ToolButton_KontrollenExpertAddClick()
{
    if (inspectionsui::refusedWithoutKontrollenRight())
        return;
    const int kid = currentKid();
    if (kid < 1 || currentClosed())
        return;
    ExpertsListKontrollID = kid;
    if (platform::interaction().execDialog(ExpertsListDialog()) != TExpertsListForm::ResultOk || ExpertsListUserID < 1)
        return;
    InsertKontrollUser(kid, ExpertsListUserID, ExpertsListExpertFlag == 1);
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExpertDeleteClick()
{
    if (inspectionsui::refusedWithoutKontrollenRight())
        return;
    if (!hasRow(staff()) || currentClosed())
        return;
    DeleteKontrollUser(staff().fieldByName(QStringLiteral("kuid")).asInteger());
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExpertValidityClick()
{
    if (!hasRow(staff()))
        return;
    ConfirmKontrollUser(staff().fieldByName(QStringLiteral("kuid")).asInteger());
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExternSaveClick()
{
    if (inspectionsui::refusedWithoutKontrollenRight())
        return;
    if (currentKid() < 1 || currentClosed())
        return;
    if (SaveKontrollFirma(currentKid(), Edit_Firma->text(), employees()))
        Edit_FirmaMitarbeiter->clear();
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExternClearClick()
{
    if (inspectionsui::refusedWithoutKontrollenRight())
        return;
    if (currentKid() < 1 || currentClosed())
        return;
    ClearKontrollFirma(currentKid());
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::Edit_FirmaChange()
{
    enableFirmButtons(!Edit_Firma->text().trimmed().isEmpty() || ListBox_FirmaMitarbeiter->count() > 0);
}

void ExpertsListTab::Edit_FirmaMitarbeiterKeyPress()
{
    if (Edit_FirmaMitarbeiter->text().isEmpty())
        return;
    QStringList names = employees();
    if (AddKontrollFirmaEmployee(names, Edit_FirmaMitarbeiter->text())) {
        ListBox_FirmaMitarbeiter->clear();
        ListBox_FirmaMitarbeiter->addItems(names);
    }
    Edit_FirmaMitarbeiter->clear();
    Edit_FirmaMitarbeiter->setFocus();
    enableFirmButtons(true);
}

void ExpertsListTab::ListBox_FirmaMitarbeiterDblClick()
{
    QListWidgetItem* item = ListBox_FirmaMitarbeiter->currentItem();
    if (ListBox_FirmaMitarbeiter->count() == 0 || !item)
        return;
    Edit_FirmaMitarbeiter->setText(item->text());
    delete item;
    Edit_FirmaChange();
}
