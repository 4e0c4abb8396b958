/*
 * Implements the site's supplier list dialog, used to manage suppliers or to pick one, as
 * LieferantenListMode says before the show. Each show sets captions for the mode, clears the
 * search, reopens ZQuery_Lieferanten for the current site with a per-supplier part count, and
 * loads a stored grid layout or default columns. Add, edit and delete open the supplier dialog or
 * delete the row, then reread the list keeping a row; ZQuery_LieferantenAfterScroll recomputes the
 * enabled buttons after every change. Every close goes through done, which stores the grid layout;
 * in pick mode the chosen id goes to LieferantenListResultID.
 */
#include "repairs/LieferantenList.h"

#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList_resstrings.h"
#include "repairs/RepairsUi.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Read at each show, OK and double click: 1 picks, any other value manages.
int LieferantenListMode = 0;
// Written only by BitBtn1Click in pick mode.
int LieferantenListResultID = 0;
TLieferantenListForm* LieferantenListForm = nullptr;

std::vector<const platform::ResourceString*> lieferantenlist_ResourceStrings()
{
    return {KARVEX_LIEFERANTENLIST_STRINGS(KARVEX_RS_POINTER)};
}

TLieferantenListForm::TLieferantenListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LieferantenListForm"));
    LieferantenListForm = this;
    ZQuery_Lieferanten.setName(QStringLiteral("ZQuery_Lieferanten"));
    // liid is the alias of li.id in the select of OpenLieferanten.
    ZQuery_Lieferanten.setKeyField(QStringLiteral("liid"));

    auto* column = new QVBoxLayout(this);
    ToolButton_Add = toolButton(this, "ToolButton_Add", AddIcon());
    ToolButton_Del = toolButton(this, "ToolButton_Del", DeleteIcon());
    ToolButton_Edit = toolButton(this, "ToolButton_Edit", EditIcon());
    Label_Search = named(new QLabel(this), "Label_Search");
    Edit_Search = named(new QLineEdit(this), "Edit_Search");
    column->addLayout(ToolAndSearchRow(this, {ToolButton_Add, ToolButton_Del, ToolButton_Edit}, Label_Search, Edit_Search));

    DBGrid_LieferantenList = named(new platform::DBGrid(this), "DBGrid_LieferantenList");
    DBGrid_LieferantenList->setGridId(GridId);
    DBGrid_LieferantenList->setRowSelect(true);
    DBGrid_LieferantenList->setDataSet(&ZQuery_Lieferanten);
    column->addWidget(DBGrid_LieferantenList, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    resize(640, 440);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TLieferantenListForm::BitBtn1Click));
    // Cancel closes through the overridden done, so the grid layout is stored here too.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    connect(ToolButton_Add, &QToolButton::clicked, this, guarded(this, &TLieferantenListForm::ToolButton_AddClick));
    connect(ToolButton_Edit, &QToolButton::clicked, this, guarded(this, &TLieferantenListForm::ToolButton_EditClick));
    connect(ToolButton_Del, &QToolButton::clicked, this, guarded(this, &TLieferantenListForm::ToolButton_DelClick));
    connect(DBGrid_LieferantenList, &platform::DBGrid::dblClick, this,
            guarded(this, &TLieferantenListForm::DBGrid_LieferantenListDblClick));
    // The name filter is applied again on every keystroke.
    connect(Edit_Search, &QLineEdit::textChanged, this, [this] { Edit_SearchChange(); });
    // Keeps the button states in step with the current row as it moves.
    ZQuery_Lieferanten.setAfterScroll([this](platform::DataSet&) { ZQuery_LieferantenAfterScroll(); });
}

TLieferantenListForm::~TLieferantenListForm()
{
    if (LieferantenListForm == this)
        LieferantenListForm = nullptr;
}

TLieferantenListForm& LieferantenListDialog()
{
    return OnFirstUse(LieferantenListForm);
}

void TLieferantenListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TLieferantenListForm::FormShow()
{
    const bool pick = LieferantenListMode == 1;
    BitBtn1->setText(pick ? QStringLiteral("OK") : rsclose.text());
    BitBtn1->setDefault(pick);
    BitBtn2->setVisible(pick);
    BitBtn2->setText(rsabort);
    setWindowTitle(pick ? rspicksupplier : rssupplierlist);
    Label_Search->setText(rssearch);
    ToolButton_Add->setToolTip(rsaddsupplier);
    ToolButton_Del->setToolTip(rsdelsupplier);
    ToolButton_Edit->setToolTip(rseditsupplier);
    // Clearing the search with signals blocked keeps Edit_SearchChange from running on the list
    // before it is reopened.
    Edit_Search->blockSignals(true);
    Edit_Search->clear();
    Edit_Search->blockSignals(false);
    DBGrid_LieferantenList->setColors(ConfiguredGridColors());
    OpenLieferanten();
    // Without a stored layout for this grid, falls back to four default columns: name, partner,
    // phone and mail.
    if (!LoadUserGridLayout(DBGrid_LieferantenList))
        DBGrid_LieferantenList->setColumns({{QStringLiteral("name"), rsname.text(), 190, true},
                                            {QStringLiteral("partner"), rspartner.text(), 140, true},
                                            {QStringLiteral("telefon"), rsphone.text(), 110, true},
                                            {QStringLiteral("mail"), rsmail.text(), 170, true}});
    ZQuery_LieferantenAfterScroll();
}

void TLieferantenListForm::OpenLieferanten()
{
    platform::Query& q = ZQuery_Lieferanten;
    q.close();
    q.setConnection(&DataModul->ZConnection);
    q.sql().clear();
    // The subselect counts each supplier's parts so the delete button can follow it without a
    // query per row.
    q.sql() << QStringLiteral("select li.id as liid, li.locid, li.name, li.partner, li.telefon, li.mail,")
            << QStringLiteral("(select count(id) from teile t where t.lieferant_id = li.id) as AnzahlTeile")
            << QStringLiteral("from lieferanten li")
            << QStringLiteral("where li.locid = :locid")
            << QStringLiteral("order by name");
    // Only suppliers of the current site are listed.
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    ZQuery_LieferantenAfterScroll();
}

void TLieferantenListForm::RefreshLieferanten(int currentId)
{
    // Rereads the list and tries to return to currentId; callers pass 0 when no particular
    // supplier is wanted.
    RereadKeepingRow(ZQuery_Lieferanten, QStringLiteral("liid"), currentId);
    ZQuery_LieferantenAfterScroll();
}

void TLieferantenListForm::ZQuery_LieferantenAfterScroll()
{
    platform::Query& q = ZQuery_Lieferanten;
    const bool row = q.active() && !q.isEmpty();
    // Only rpartse equal to 1 counts here, while the click handlers check the right again through
    // RequireRight.
    const bool edit = CurrentUser.rpartse == 1;
    ToolButton_Add->setEnabled(edit);
    ToolButton_Edit->setEnabled(edit && row);
    // Delete needs the right, a row and a part count of 0 as last read; a supplier with
    // AnzahlTeile 2, say, leaves it disabled.
    ToolButton_Del->setEnabled(edit && row && q.fieldByName(QStringLiteral("AnzahlTeile")).asInteger() == 0);
}

void TLieferantenListForm::Edit_SearchChange()
{
    ApplySearchFilter(ZQuery_Lieferanten, QStringLiteral("name"), Edit_Search->text());
    ZQuery_LieferantenAfterScroll();
}

void TLieferantenListForm::ToolButton_AddClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    // -1 makes the supplier dialog insert a new supplier.
    LieferantEditID = -1;
    // After ResultOk the dialog has left the new id in LieferantEditID, so the refresh returns to
    // it; otherwise 0 is passed.
    const bool added = platform::interaction().execDialog(LieferantEditDialog()) == TLieferantEditForm::ResultOk;
    // Also after a refusal: a supplier another workstation stored under the name meanwhile shows.
    RefreshLieferanten(added ? LieferantEditID : 0);
}

void TLieferantenListForm::ToolButton_EditClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = ZQuery_Lieferanten;
    if (!q.active() || q.isEmpty())
        return;
    LieferantEditID = q.fieldByName(QStringLiteral("liid")).asInteger();
    // Saved or not, the list shows the supplier as stored now.
    platform::interaction().execDialog(LieferantEditDialog());
    RefreshLieferanten(LieferantEditID);
}

// Counts from the database at call time, unlike AnzahlTeile, which is as last read; it is passed
// to DeleteListedRow.
int TLieferantenListForm::SupplierUseCount(int supplierId)
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select count(id) from teile where lieferant_id = :lid");
    q.setParam(QStringLiteral("lid"), supplierId);
    q.open();
    return q.field(0).asInteger();
}

void TLieferantenListForm::ToolButton_DelClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = ZQuery_Lieferanten;
    // Nothing happens without an open, non-empty list or when the user declines; the question
    // names the supplier.
    if (!q.active() || q.isEmpty() || !platform::interaction().confirm(rsreallydelete.text().arg(q.fieldByName(QStringLiteral("name")).asString())))
        return;
    // Taken before the delete so a refused delete can return to the same row.
    const int supplier = q.fieldByName(QStringLiteral("liid")).asInteger();
    // The button follows the list as read; the database decides.
    const bool deleted = DeleteListedRow(q, QStringLiteral("liid"), QStringLiteral("lieferanten"), {QStringLiteral("name")},
                                         SupplierUseCount, rssupplierinuse.text());
    // After a delete no row is asked for, since the deleted one is gone.
    if (deleted)
        RefreshLieferanten();
    else
        RefreshLieferanten(supplier);
}

void TLieferantenListForm::DBGrid_LieferantenListDblClick()
{
    // Double click picks in pick mode; in manage mode it edits only when HasRight grants rpartse.
    if (LieferantenListMode == 1)
        BitBtn1Click();
    else if (HasRight(&TUser::rpartse))
        ToolButton_EditClick();
}

void TLieferantenListForm::BitBtn1Click()
{
    if (LieferantenListMode != 1) {
        done(ResultClosed);
        return;
    }
    platform::Query& q = ZQuery_Lieferanten;
    // A closed or empty list yields 0 but still closes with ResultPicked, so callers check the id.
    LieferantenListResultID = q.active() && !q.isEmpty() ? q.fieldByName(QStringLiteral("liid")).asInteger() : 0;
    done(ResultPicked);
}

void TLieferantenListForm::done(int result)
{
    // Every close path reaches this override, Escape too, since QDialog::reject calls done; the
    // grid layout is saved before the dialog closes.
    RunGuarded([this] { SaveUserGridLayout(DBGrid_LieferantenList); });
    QDialog::done(result);
}
