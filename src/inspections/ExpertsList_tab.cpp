// The staff grid and the firm controls of the inspections page, and their commands.
#include "inspections/ExpertsList.h"

#include "inspections/ExpertsList_resstrings.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/umaintabkontrollen.h"

#include "core/GridLook.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

using namespace expertslist;
using platform::named;

namespace {

// These are the staff grid's text colours: red for a row not yet confirmed, blue for a confirmed
// expert (see paintStaff).
const QColor Red(0xFF, 0, 0);
const QColor Blue(0, 0, 0xFF);

platform::Query& inspections()
{
    // This is the data module's inspections list; its current row is the inspection every command
    // here acts on.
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


}  // namespace

ExpertsListTab::ExpertsListTab(MainTabKontrollen& tab) : QObject(&tab), m_tab(tab)
{
    // Only one employee can be selected at a time, which the double-click that moves one back into
    // the entry field relies on.
    ColorListRows(tab.ListBox_FirmaMitarbeiter);
    tab.ListBox_FirmaMitarbeiter->setSelectionMode(QAbstractItemView::SingleSelection);
    // The column's limit in characters: a line edit's own limit counts UTF-16 units and would cut
    // a character outside the basic plane in half.
    connect(tab.Edit_Firma, &QLineEdit::textChanged, this, [edit = tab.Edit_Firma](const QString& text) {
        const QString kept = LeftCharacters(text, KontrollFirmaMaxLength);
        // LeftCharacters only shortens, so an equal size means nothing was cut and the text is
        // left untouched.
        if (kept.size() == text.size())
            return;
        // This stops setText from emitting textChanged back into this lambda.
        const QSignalBlocker blocker(edit);
        edit->setText(kept);
    });

    tab.DBGrid_KontrollUsers->setPaintHook([this](platform::CellPaint& cell) { paintStaff(cell); });
    connect(tab.ToolButton_KontrollenExpertAdd, &QToolButton::clicked, this, guarded(this, &ExpertsListTab::ToolButton_KontrollenExpertAddClick));
    connect(tab.ToolButton_KontrollenExpertDelete, &QToolButton::clicked, this,
            guarded(this, &ExpertsListTab::ToolButton_KontrollenExpertDeleteClick));
    connect(tab.ToolButton_KontrollenExpertValidity, &QToolButton::clicked, this,
            guarded(this, &ExpertsListTab::ToolButton_KontrollenExpertValidityClick));
    // A double-click on a staff row does the same as the confirmation button.
    connect(tab.DBGrid_KontrollUsers, &platform::DBGrid::dblClick, this, guarded(this, &ExpertsListTab::ToolButton_KontrollenExpertValidityClick));
    connect(tab.ToolButton_KontrollenExternSave, &QToolButton::clicked, this, guarded(this, &ExpertsListTab::ToolButton_KontrollenExternSaveClick));
    connect(tab.ToolButton_KontrollenExternClear, &QToolButton::clicked, this, guarded(this, &ExpertsListTab::ToolButton_KontrollenExternClearClick));
    // textEdited fires only for typing, not when the page fills the field with setText, so loading
    // an inspection does not recompute the buttons.
    connect(tab.Edit_Firma, &QLineEdit::textEdited, this, [this] { Edit_FirmaChange(); });
    connect(tab.Edit_FirmaMitarbeiter, &QLineEdit::returnPressed, this, [this] { Edit_FirmaMitarbeiterKeyPress(); });
    connect(tab.ListBox_FirmaMitarbeiter, &QListWidget::itemDoubleClicked, this, [this] { ListBox_FirmaMitarbeiterDblClick(); });
}

int ExpertsListTab::currentKid() const
{
    // The result is -1 when no inspection row is current; callers test for below 1.
    return hasRow(inspections()) ? inspections().fieldByName(QStringLiteral("kid")).asInteger() : -1;
}

bool ExpertsListTab::currentClosed() const
{
    return hasRow(inspections()) && inspections().fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed;
}

QStringList ExpertsListTab::employees() const
{
    // Each listed employee is passed through KontrollFirmaText, and entries that become empty are
    // left out.
    QStringList names;
    for (int i = 0; i < m_tab.ListBox_FirmaMitarbeiter->count(); ++i)
        if (const QString name = KontrollFirmaText(m_tab.ListBox_FirmaMitarbeiter->item(i)->text()); !name.isEmpty())
            names << name;
    return names;
}

void ExpertsListTab::enableFirmButtons(bool enabled)
{
    m_tab.ToolButton_KontrollenExternSave->setEnabled(enabled);
    m_tab.ToolButton_KontrollenExternClear->setEnabled(enabled);
}

void ExpertsListTab::paintStaff(platform::CellPaint& cell) const
{
    // The Expert_SetText column is centred whether the row is selected or not; selected rows keep
    // the grid's own colours.
    if (cell.fieldName.compare(QLatin1String("Expert_SetText"), Qt::CaseInsensitive) == 0)
        cell.alignment = Qt::AlignCenter;
    if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
        return;
    // For example, validity 0 gives red; validity 1 gives blue with expert 1 and black with expert
    // 0.
    if (cell.value(QStringLiteral("validity")).toInt() <= 0)
        cell.textColor = Red;
    else
        cell.textColor = cell.value(QStringLiteral("expert")).toInt() == 1 ? Blue : QColor(Qt::black);
}

void ExpertsListTab::ToolButton_KontrollenExpertAddClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    const int kid = currentKid();
    if (kid < 1 || currentClosed())
        return;
    // The picker reads the inspection from this global, so it must be set before the dialog opens.
    ExpertsListKontrollID = kid;
    // A user id below 1 (-1 while nothing is picked) means there was no pick, even after OK.
    if (platform::interaction().execDialog(ExpertsListDialog()) != TExpertsListForm::ResultOk || ExpertsListUserID < 1)
        return;
    // The result is not checked; the refresh runs whether a row was added or refused.
    InsertKontrollUser(kid, ExpertsListUserID, ExpertsListExpertFlag == 1);
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExpertDeleteClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (!hasRow(staff()) || currentClosed())
        return;
    // Passing the current inspection limits the removal to a staff row of that open inspection.
    DeleteKontrollUser(staff().fieldByName(QStringLiteral("kuid")).asInteger(), currentKid());
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExpertValidityClick()
{
    if (!hasRow(staff()))
        return;
    // When nothing is asked, only a row shown unconfirmed in an open inspection gets a warning; a
    // closed inspection stays silent.
    const bool shownUnconfirmed = !currentClosed() && staff().fieldByName(QStringLiteral("validity")).asInteger() <= 0;
    ConfirmKontrollUser(staff().fieldByName(QStringLiteral("kuid")).asInteger(), shownUnconfirmed);
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExternSaveClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (currentKid() < 1 || currentClosed())
        return;
    // The firm as shown is captured first, so a change made elsewhere since the page read it stops
    // the write.
    RecordSnapshot shown = ShownKontrollFirma(inspections(), currentKid());
    if (SaveKontrollFirma(currentKid(), m_tab.Edit_Firma->text(), employees(), &shown))
        m_tab.Edit_FirmaMitarbeiter->clear();
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::ToolButton_KontrollenExternClearClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (currentKid() < 1 || currentClosed())
        return;
    RecordSnapshot shown = ShownKontrollFirma(inspections(), currentKid());
    ClearKontrollFirma(currentKid(), &shown);
    m_tab.RefreshKontrollenTab();
}

void ExpertsListTab::Edit_FirmaChange()
{
    // Save and Clear are enabled when a non-blank firm name is typed or any employee is listed.
    enableFirmButtons(!m_tab.Edit_Firma->text().trimmed().isEmpty() || m_tab.ListBox_FirmaMitarbeiter->count() > 0);
}

void ExpertsListTab::Edit_FirmaMitarbeiterKeyPress()
{
    // Enter on an empty field changes nothing. Text of blanks only goes on and is refused by
    // AddKontrollFirmaEmployee.
    if (m_tab.Edit_FirmaMitarbeiter->text().isEmpty())
        return;
    QStringList names = employees();
    if (AddKontrollFirmaEmployee(names, m_tab.Edit_FirmaMitarbeiter->text())) {
        m_tab.ListBox_FirmaMitarbeiter->clear();
        m_tab.ListBox_FirmaMitarbeiter->addItems(names);
    }
    m_tab.Edit_FirmaMitarbeiter->clear();
    m_tab.Edit_FirmaMitarbeiter->setFocus();
    // The buttons are enabled after any non-empty Enter, even when the name was refused.
    enableFirmButtons(true);
}

void ExpertsListTab::ListBox_FirmaMitarbeiterDblClick()
{
    QListWidgetItem* item = m_tab.ListBox_FirmaMitarbeiter->currentItem();
    if (m_tab.ListBox_FirmaMitarbeiter->count() == 0 || !item)
        return;
    // A double-clicked employee moves back into the entry field, to be corrected and added again
    // with Enter.
    m_tab.Edit_FirmaMitarbeiter->setText(item->text());
    delete item;
    // This recomputes the buttons, which turn off when that was the last employee and no firm name
    // is typed.
    Edit_FirmaChange();
}
