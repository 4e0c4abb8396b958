/*
 * Picks one spare part of the site: the constructor builds and connects the widgets, and every
 * show clears the search, applies the user's rights and reopens two queries, first the site's part
 * groups into the group box and then the parts into the grid. Choosing a group reopens the parts
 * query with a group condition, while typing only filters the open result by name. The three
 * globals carry the group to open on and the part to put the cursor on, and done records the
 * chosen id. Every way out goes through done, which saves the grid layout and sets
 * TeileListResultID.
 */
#include "repairs/TeileList.h"

#include "repairs/RepairsUi.h"
#include "repairs/TeileList_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/db/FilterExpression.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

// 0 or less opens on all groups; ComboBox_BTGroupChange writes the user's choice back here, so the
// next opening starts on that group.
int TeileListGroupID = 0;
int TeileListPartID = 0;
// FormShow resets this to -1 and FormCloseQuery sets it as the dialog closes; it stays -1 when the
// query is closed or has no rows.
int TeileListResultID = -1;
// Set by the constructor and cleared by the destructor only while it still points to that
// instance.
TTeileListForm* TeileListForm = nullptr;

// KARVEX_RS_POINTER turns each entry of the string list into a pointer to its constexpr
// ResourceString.
std::vector<const platform::ResourceString*> teilelist_ResourceStrings()
{
    return {KARVEX_TEILELIST_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Creates a named data-bound label that shows `field` of the current row of `data`; `parent` owns
// it and the caller places it in a layout.
platform::DBText* fieldText(QWidget* parent, const char* name, platform::DataSet* data, const char* field)
{
    auto* text = named(new platform::DBText(parent), name);
    text->setDataSet(data);
    text->setFieldName(QLatin1String(field));
    return text;
}

}  // namespace

TTeileListForm::TTeileListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TeileListForm"));
    TeileListForm = this;
    ZQuery.setName(QStringLiteral("ZQuery"));
    ZQuery_PartGroup.setName(QStringLiteral("ZQuery_PartGroup"));
    // tid is the key column; FormShow locates TeileListPartID by it and FormCloseQuery reads the
    // result from it.
    ZQuery.setKeyField(QStringLiteral("tid"));

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    Label_Search = named(new QLabel(this), "Label_Search");
    Search_Edit = named(new QLineEdit(this), "Search_Edit");
    ComboBox_BTGroup = named(new QComboBox(this), "ComboBox_BTGroup");
    platform::fitToContents(ComboBox_BTGroup);
    top->addWidget(Label_Search);
    top->addWidget(Search_Edit, 1);
    Label_Search->setBuddy(Search_Edit);
    top->addWidget(ComboBox_BTGroup, 1);
    column->addLayout(top);

    DBGrid_TeileList = named(new platform::DBGrid(this), "DBGrid_TeileList");
    DBGrid_TeileList->setGridId(GridId);
    DBGrid_TeileList->setRowSelect(true);
    DBGrid_TeileList->setDataSet(&ZQuery);
    column->addWidget(DBGrid_TeileList, 1);

    DBText_Kurztext = fieldText(this, "DBText_Kurztext", &ZQuery, "kurztext");
    DBText_Info = fieldText(this, "DBText_Info", &ZQuery, "info");
    DBText_Info->setWordWrap(true);
    column->addWidget(DBText_Kurztext);
    column->addWidget(DBText_Info);

    Panel4 = named(new QFrame(this), "Panel4");
    auto* details = new QGridLayout(Panel4);
    details->setContentsMargins(0, 0, 0, 0);
    Label_BestellNr = named(new QLabel(Panel4), "Label_BestellNr");
    Label_Lagerort = named(new QLabel(Panel4), "Label_Lagerort");
    Label_Bestand = named(new QLabel(Panel4), "Label_Bestand");
    DBText_BestellNr = fieldText(Panel4, "DBText_BestellNr", &ZQuery, "hersteller_nr");
    DBText_Lagerort = fieldText(Panel4, "DBText_Lagerort", &ZQuery, "lagerort");
    DBText_Bestand = fieldText(Panel4, "DBText_Bestand", &ZQuery, "bestand");
    details->addWidget(Label_BestellNr, 0, 0);
    details->addWidget(DBText_BestellNr, 0, 1);
    details->addWidget(Label_Lagerort, 1, 0);
    details->addWidget(DBText_Lagerort, 1, 1);
    details->addWidget(Label_Bestand, 2, 0);
    details->addWidget(DBText_Bestand, 2, 1);
    column->addWidget(Panel4);

    // okCancelRow creates BitBtn1 and BitBtn2 through the references, and the connects below need
    // them to be set.
    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);
    resize(420, 520);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ResultOk); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    // Bound to m_filling, which OpenTeileList holds while it refills the box, so the clear and
    // setCurrentIndex calls there do not re-enter ComboBox_BTGroupChange and reopen the list from
    // inside itself.
    connect(ComboBox_BTGroup, &QComboBox::currentIndexChanged, this, guarded(this, &TTeileListForm::ComboBox_BTGroupChange, m_filling));
    connect(Search_Edit, &QLineEdit::textChanged, this, [this] { Search_EditChange(); });
    connect(DBGrid_TeileList, &platform::DBGrid::dblClick, this, [this] { DBGrid_TeileListDblClick(); });
    // Enter accepts like OK even when the grid is empty; FormCloseQuery then leaves
    // TeileListResultID at -1, so callers check the id as well as the result code.
    connect(DBGrid_TeileList, &platform::DBGrid::enterPressed, this, [this] { done(ResultOk); });
}

TTeileListForm::~TTeileListForm()
{
    // Another instance may have replaced the global since, and only a pointer to this instance is
    // cleared.
    if (TeileListForm == this)
        TeileListForm = nullptr;
}

TTeileListForm& TeileListDialog()
{
    return OnFirstUse(TeileListForm);
}

void TTeileListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow opens queries; RunGuarded handles their errors so they do not escape the show
    // event.
    RunGuarded([this] { FormShow(); });
}

void TTeileListForm::SetTeileListCaptions()
{
    setWindowTitle(rsselectparts);
    BitBtn2->setText(rsabort);
    Label_Search->setText(rssearch);
    Label_Lagerort->setText(rsstorage);
    Label_BestellNr->setText(rsordernumber);
    Label_Bestand->setText(rsstock);
}

void TTeileListForm::FormShow()
{
    // Signals are blocked so that clearing the text does not run Search_EditChange against the
    // query of the last opening before it is reopened below.
    Search_Edit->blockSignals(true);
    Search_Edit->clear();
    Search_Edit->blockSignals(false);
    Search_Edit->setFocus();
    SetTeileListCaptions();
    TeileListResultID = -1;
    // Order number, storage place and stock are shown only to logged-in users who are experts or
    // have rpartsv 1.
    Panel4->setVisible(CurrentUser.LoggedIn && (CurrentUser.IsExpert || CurrentUser.rpartsv == 1));
    DBGrid_TeileList->setColors(ConfiguredGridColors());
    OpenTeileList();
    // Without a saved layout the grid shows a single bezeichnung column captioned with rsparts.
    if (!LoadUserGridLayout(DBGrid_TeileList))
        DBGrid_TeileList->setColumns({{QStringLiteral("bezeichnung"), rsparts.text(), 0, true}});
    // Runs after OpenTeileList, so the cursor lands on the requested part only if the rights and
    // the group shown let it into the result.
    if (TeileListPartID > 0)
        ZQuery.locate(QStringLiteral("tid"), TeileListPartID);
}

void TTeileListForm::OpenTeileList()
{
    {
        // m_filling is held only while the group box is refilled, so its index changes do not fire
        // ComboBox_BTGroupChange; the parts query below then reads the index chosen here.
        const platform::FlagGuard filling(m_filling);
        ZQuery_PartGroup.close();
        ZQuery_PartGroup.setConnection(&DataModul->ZConnection);
        ZQuery_PartGroup.sql().clear();
        ZQuery_PartGroup.sql() << QStringLiteral("select pg.id as pgid, pg.bezeichnung as partgruppe")
                               << QStringLiteral("from teilegroups pg")
                               << QStringLiteral("where locid = :locid")
                               << QStringLiteral("order by bezeichnung");
        ZQuery_PartGroup.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        ZQuery_PartGroup.open();
        ComboBox_BTGroup->clear();
        // Index 0 is the empty "all groups" entry with code 0, so currentIndex() > 0 below means
        // that a real group is chosen.
        ComboBox_BTGroup->addItem(QString(), 0);
        for (ZQuery_PartGroup.first(); !ZQuery_PartGroup.eof(); ZQuery_PartGroup.next())
            ComboBox_BTGroup->addItem(ZQuery_PartGroup.fieldByName(QStringLiteral("partgruppe")).asString(),
                                      ZQuery_PartGroup.fieldByName(QStringLiteral("pgid")).asInteger());
        // Example: a TeileListGroupID of 7 whose group is no longer in the list gives a negative
        // index, and the box falls back to index 0 (all groups).
        const int group = TeileListGroupID < 1 ? 0 : IndexOfCode(ComboBox_BTGroup, TeileListGroupID);
        ComboBox_BTGroup->setCurrentIndex(group < 0 ? 0 : group);
    }

    ZQuery.close();
    ZQuery.setConnection(&DataModul->ZConnection);
    ZQuery.sql().clear();
    ZQuery.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.kurztext, t.info, t.lagerort, t.public, t.expert,")
                 << QStringLiteral("t.bestand, t.hersteller_nr, t.partgroup, pg.bezeichnung as partgruppe")
                 << QStringLiteral("from teile t")
                 << QStringLiteral("left join teilegroups pg on t.partgroup = pg.id")
                 << QStringLiteral("where ")
                 << QStringLiteral("t.locid = :locid");
    // Experts and users with rinbox 1 see every part whose public and expert flags are not
    // negative; users without rpartsv 1 see only public non-expert parts; rpartsv 1 adds
    // non-public parts but still no expert ones.
    if (CurrentUser.IsExpert || CurrentUser.rinbox == 1)
        ZQuery.sql() << QStringLiteral("and t.public > -1 and t.expert > -1");
    else if (CurrentUser.rpartsv != 1)
        ZQuery.sql() << QStringLiteral("and t.public = 1 and t.expert = 0");
    else
        ZQuery.sql() << QStringLiteral("and t.public > -1 and t.expert = 0");
    // The condition and its parameter are added by the same test, so the SQL never names
    // :partgroup without a bound value.
    if (ComboBox_BTGroup->currentIndex() > 0)
        ZQuery.sql() << QStringLiteral("and t.partgroup = :partgroup");
    ZQuery.sql() << QStringLiteral("order by bezeichnung asc");
    ZQuery.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    if (ComboBox_BTGroup->currentIndex() > 0)
        ZQuery.setParam(QStringLiteral("partgroup"), SelectedCode(ComboBox_BTGroup));
    ZQuery.open();
    showCount();
}

void TTeileListForm::showCount()
{
    // A closed query counts as zero rows.
    const int rows = ZQuery.active() ? ZQuery.recordCount() : 0;
    // OK is only offered when there is a row to pick.
    BitBtn1->setEnabled(rows > 0);
    StatusBar->showMessage(rows > 0 ? platform::countText(rows, rsrecord, rsrecords)
                                    : QString());
}

void TTeileListForm::ComboBox_BTGroupChange()
{
    // Remembered globally, so the next opening of the picker starts on the same group.
    TeileListGroupID = SelectedCode(ComboBox_BTGroup);
    OpenTeileList();
}

void TTeileListForm::Search_EditChange()
{
    // Typing before the first open has nothing to filter.
    if (!ZQuery.active())
        return;
    const QString text = Search_Edit->text();
    try {
        // The filter narrows the open result on the client to names matching the typed text, so no
        // requery is made; an empty text sets an empty filter and shows all rows again.
        ZQuery.setFiltered(true);
        ZQuery.setFilter(text.isEmpty() ? QString() : QStringLiteral("bezeichnung LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
    } catch (const platform::DbError&) {
        // A pattern the filter cannot use is ignored.
    }
    // After filtering, the cursor moves to a row whose name matches the text, which FormCloseQuery
    // then reads as the choice.
    if (!text.isEmpty())
        ZQuery.locate(QStringLiteral("bezeichnung"), text);
    showCount();
}

void TTeileListForm::DBGrid_TeileListDblClick()
{
    // Unlike Enter, a double-click closes only on a real row with a tid above 0.
    if (ZQuery.active() && !ZQuery.isEmpty() && ZQuery.fieldByName(QStringLiteral("tid")).asInteger() > 0)
        done(ResultOk);
}

// Runs from done on every way out, so Cancel also records the current row's tid; callers tell the
// cases apart by the result code.
void TTeileListForm::FormCloseQuery()
{
    // Failing to save the layout does not stop the dialog from closing or the result from being
    // recorded.
    RunGuarded([this] { SaveUserGridLayout(DBGrid_TeileList); });
    TeileListResultID = ZQuery.active() && !ZQuery.isEmpty() ? ZQuery.fieldByName(QStringLiteral("tid")).asInteger() : -1;
}

void TTeileListForm::done(int result)
{
    // Runs before the base class ends the modal loop, so the id is set when exec returns to the
    // caller.
    FormCloseQuery();
    QDialog::done(result);
}
