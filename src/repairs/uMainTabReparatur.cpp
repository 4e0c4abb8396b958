/*
 * Runs the orders page of the repairs area. It takes the page's controls from the main form,
 * builds the filter row and the detail area around them, and opens the site's orders with their
 * part bookings and list entries as detail queries linked by the order id. The orders are filtered
 * in memory by a chosen field and value, while the list choice and sort order rebuild the SQL. The
 * detail panel follows the current order through the orders query's after-scroll hook. Settings
 * are read from usersets for GridId when the page shows and written back when it is left; edit,
 * print and delete go through a dialog, or through a write that rechecks the order under a row
 * lock, and then refresh the queries.
 */
#include "repairs/uMainTabReparatur.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/uMainTabReparatur_resstrings.h"

#include "documents/DruckenDialog.h"

#include "core/Guarded.h"
#include "core/RecordSnapshot.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/FilterExpression.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/SortDirectionToggle.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

// Expands the same X-macro list that declares the strings, so every declared string is in the
// returned list without further change.
std::vector<const platform::ResourceString*> umaintabreparatur_ResourceStrings()
{
    return {KARVEX_UMAINTABREPARATUR_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// The data module's single orders query. The page filters, scrolls and refreshes this shared
// object rather than a query of its own, and the part and list queries hang off it as details.
platform::Query& mandates()
{
    return DataModul->ZQuery_Mandate;
}

// The field filter's fragments, indexed by the field's code.
const char* const Fragments[] = {"anlage_id = ", "emptying = ", "rowname ", "level = ", "risiko = ", "group_id = ",
                                 "bauteil_id = ", "position ", "ticket ", "plaintext ", "mid ",
                                 "emptying >= 1 and emptying = 2 and (status = 0 or status = 1 and sl_status = 1)"};

// Indexes the table with no range check, so code must be one of its indices. For example, code 3
// gives "level = ", and the caller appends the quoted value. The entries ending in a bare space
// are the typed fields, which get LIKE appended by TypedMandateFilter.
QString fragment(int code)
{
    return QLatin1String(Fragments[code]);
}

// The field chosen in the field choice; -1 for the empty item or none.
int chosenField(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData().toInt() : -1;
}

// The current value of a field, 0 when the data set is closed or empty.
int currentId(platform::Query& d, const char* field)
{
    return d.active() && !d.isEmpty() ? d.fieldByName(QLatin1String(field)).asInteger() : 0;
}

// The edit button's pictures: editing for users who may change orders, viewing for the others.
QIcon editingIcon()
{
    return EditIcon();
}
QIcon viewingIcon()
{
    return platform::standardIcon(QStyle::SP_FileDialogContentsView);
}

}  // namespace

// These are the fields filtered by free text rather than by a choice list. For them the value box
// becomes editable, and the filter is a LIKE fragment built by TypedMandateFilter.
bool IsTypedRepFilter(int fieldCode)
{
    using namespace RepFilterCodes;
    return fieldCode == Row || fieldCode == Position || fieldCode == Ticket || fieldCode == Description
           || fieldCode == Entry;
}

// Builds the filter for a value picked from the list. Ids are appended as integers, and the level
// is quoted because levels are listed by their text. For example, Risk with data 3 gives "risiko =
// 3". Typed fields and unknown codes give an empty string, which applyFilter treats as no filter.
QString ChosenMandateFilter(int fieldCode, const QVariant& value)
{
    using namespace RepFilterCodes;
    switch (fieldCode) {
    case Installation:
    case Risk:
    case Group:
    case Part: return fragment(fieldCode) + QString::number(value.toInt());
    case Emptying:
        // The extra current-clearings item carries CurrentClearingsValue instead of an emptying
        // code and maps to the fixed compound fragment. Any other value filters on that emptying
        // code directly.
        return value.toInt() == CurrentClearingsValue ? fragment(CurrentClearings)
                                                      : fragment(Emptying) + QString::number(value.toInt());
    case Level: return fragment(Level) + platform::filterQuoted(value.toString());
    default: return {};
    }
}

// Text colour of an orders row. An invalid QColor means the grid keeps its normal colour. Finished
// repairs (repdone 1) are greyed with the palette's Dark colour whatever their status.
QColor MandateTextColor(int status, int emptying, int repdone)
{
    const QColor blue(0, 0, 255), brown(128, 64, 0), green(0, 128, 0), red(255, 0, 0);
    if (repdone == 1)
        return QApplication::palette().color(QPalette::Dark);
    switch (status) {
    // Status 0 is blue while emptying is 0 and brown for emptying 1 to 3; any other emptying keeps
    // the default colour.
    case 0: return emptying == 0 ? blue : (emptying >= 1 && emptying <= 3 ? brown : QColor());
    case 1: return emptying == 2 ? blue : QColor();
    // Status 2 is green only with emptying 3 and brown with any other emptying value.
    case 2: return emptying == 3 ? green : brown;
    case 3: return red;
    // Status -1 is green for emptying 0 or 1 and keeps the default colour otherwise.
    case -1: return emptying == 0 || emptying == 1 ? green : QColor();
    default: return {};
    }
}

// An empty text clears the filter instead of producing a LIKE that matches everything. Otherwise
// the field's fragment is followed by LIKE and the typed text as platform::filterContains wraps it
// with wildcards.
QString TypedMandateFilter(int fieldCode, const QString& typed)
{
    if (!IsTypedRepFilter(fieldCode) || typed.isEmpty())
        return {};
    return fragment(fieldCode) + QStringLiteral(" LIKE ") + platform::filterContains(typed, platform::SearchText::Wildcards);
}

// Every control is looked up in the main form by object name, so each name must exist there. Then
// the detail area is built, the grids' paint hooks are installed and the handlers are connected.
uMainTabReparatur::uMainTabReparatur(TKarvex_MainForm& mainForm) : QObject(&mainForm)
{
    ComboBox_RepFilter = mainForm.PageControl<QComboBox>("ComboBox_RepFilter");
    ComboBox_RepUserFilter = mainForm.PageControl<QComboBox>("ComboBox_RepUserFilter");
    ComboBox_SortOrder = mainForm.PageControl<QComboBox>("ComboBox_SortOrder");
    CheckBox_SortOrderOption = mainForm.PageControl<QCheckBox>("CheckBox_SortOrderOption");
    platform::showAsSortDirectionToggle(CheckBox_SortOrderOption);
    ToolButton_RepEdit = mainForm.PageControl<QToolButton>("ToolButton_RepEdit");
    ToolButton_RepDel = mainForm.PageControl<QToolButton>("ToolButton_RepDel");
    ToolButton_RepRefresh = mainForm.PageControl<QToolButton>("ToolButton_RepRefresh");
    ToolButton_RepPrint = mainForm.PageControl<QToolButton>("ToolButton_RepPrint");
    ToolButton_RepAdd = mainForm.PageControl<QToolButton>("ToolButton_RepAdd");
    ToolButton_RepDetailsVisible = mainForm.PageControl<QToolButton>("ToolButton_RepDetailsVisible");
    ToolButton_RepDetailsVisibleOff = mainForm.PageControl<QToolButton>("ToolButton_RepDetailsVisibleOff");
    // Both buttons are checkable so that setDetailsShown can show which of the two states is
    // active.
    ToolButton_RepDetailsVisible->setCheckable(true);
    ToolButton_RepDetailsVisibleOff->setCheckable(true);
    ToolButton_RepAdd->setIcon(AddIcon());
    ToolButton_RepEdit->setIcon(editingIcon());
    ToolButton_RepDel->setIcon(DeleteIcon());
    ToolButton_RepPrint->setIcon(PrintIcon());
    ToolButton_RepRefresh->setIcon(RefreshIcon());
    ToolButton_RepDetailsVisible->setIcon(ShowDetailsIcon());
    ToolButton_RepDetailsVisibleOff->setIcon(HideDetailsIcon());
    DBGrid_Mandate = mainForm.DBGrid_Mandate;
    DBGrid_MandatParts = mainForm.DBGrid_MandatParts;
    DBGrid_MandatListen = mainForm.DBGrid_MandatListen;
    // This must run before the connections below, because it creates ComboBox_RepUserFilterSets,
    // which they connect to.
    buildDetails(mainForm);
    // Selected cells keep the selection colours. A risk of 1 to 3 is drawn as a picture with its
    // text cleared, while other risk values stay as plain text.
    DBGrid_Mandate->setPaintHook([](platform::CellPaint& cell) {
        if (!cell.selected) {
            const QColor text = MandateTextColor(cell.value(QStringLiteral("status")).toInt(),
                                                 cell.value(QStringLiteral("emptying")).toInt(),
                                                 cell.value(QStringLiteral("repdone")).toInt());
            if (text.isValid())
                cell.textColor = text;
        }
        if (cell.fieldName == QLatin1String("risiko")) {
            const int risiko = cell.value().toInt();
            if (risiko >= 1 && risiko <= 3) {
                cell.picture = RiskPicture(risiko);
                cell.text.clear();
            }
        }
    });
    // List entries are blue while their list's status is 0 and greyed when it is 1; other statuses
    // keep the default colour.
    DBGrid_MandatListen->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected)
            return;
        const int status = cell.value(QStringLiteral("status")).toInt();
        if (status == 0)
            cell.textColor = QColor(0, 0, 255);
        else if (status == 1)
            cell.textColor = QApplication::palette().color(QPalette::Dark);
    });

    // The list choice, sort order and direction all change the SQL (its where and order by), so
    // each of them reopens the query rather than filtering it.
    connect(ComboBox_RepFilter, &QComboBox::currentIndexChanged, this, guarded(this, &uMainTabReparatur::OpenMandates, m_filling));
    connect(ComboBox_SortOrder, &QComboBox::currentIndexChanged, this, guarded(this, &uMainTabReparatur::OpenMandates, m_filling));
    connect(CheckBox_SortOrderOption, &QCheckBox::toggled, this, guarded(this, &uMainTabReparatur::OpenMandates, m_filling));
    // The handlers are wrapped by guarded together with m_filling, the flag that FlagGuard holds
    // while choices are filled in code.
    connect(ComboBox_RepUserFilter, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabReparatur::ComboBox_RepUserFilterChange, m_filling));
    connect(ComboBox_RepUserFilterSets, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabReparatur::ComboBox_RepUserFilterSetsChange, m_filling));
    // Text typed into the box filters on each change, but only for typed fields, where the box is
    // editable. For choice fields the currentIndexChanged connection above does the work.
    connect(ComboBox_RepUserFilterSets, &QComboBox::editTextChanged, this, [this] {
        if (ComboBox_RepUserFilterSets->isEditable())
            guarded(this, &uMainTabReparatur::ComboBox_RepUserFilterSetsChange, m_filling)();
    });
    connect(ToolButton_RepDetailsVisible, &QToolButton::clicked, this,
            guarded(this, &uMainTabReparatur::ToolButton_RepDetailsVisibleClick, m_filling));
    connect(ToolButton_RepDetailsVisibleOff, &QToolButton::clicked, this,
            guarded(this, &uMainTabReparatur::ToolButton_RepDetailsVisibleOffClick, m_filling));
    connect(ToolButton_RepEdit, &QToolButton::clicked, this, guarded(this, &uMainTabReparatur::ToolButton_RepEditClick, m_filling));
    // A double click on an order opens the same dialog as the edit button.
    connect(DBGrid_Mandate, &platform::DBGrid::dblClick, this, guarded(this, &uMainTabReparatur::ToolButton_RepEditClick, m_filling));
    connect(ToolButton_RepDel, &QToolButton::clicked, this, guarded(this, &uMainTabReparatur::ToolButton_RepDelClick, m_filling));
    connect(ToolButton_RepRefresh, &QToolButton::clicked, this, guarded(this, &uMainTabReparatur::RefreshMandates, m_filling));
    connect(ToolButton_RepPrint, &QToolButton::clicked, this, guarded(this, &uMainTabReparatur::ToolButton_RepPrintClick, m_filling));
    // The details follow the current order on each scroll. The destructor removes this hook again.
    mandates().setAfterScroll([this](platform::DataSet&) { ZQuery_MandateAfterScroll(); });

    // m_form is set before the page-change handlers below, which read it, are connected.
    m_form = &mainForm;
    // The starting detail page, so that the first switch knows which page was left.
    m_detailPage = mainForm.PageControl_MandatDetails->currentWidget();
    // Guarded by m_switching, the flag TabSheet_ReparaturenShow holds while it switches pages
    // itself and then calls ShowMandateTab directly.
    connect(mainForm.PageControl_Reparaturen, &QTabWidget::currentChanged, this, guarded(this, &uMainTabReparatur::innerPageChanged, m_switching));
    connect(mainForm.PageControl_MandatDetails, &QTabWidget::currentChanged, this,
            guarded(this, &uMainTabReparatur::detailPageChanged));
}

// The orders list outlives the page; its after-scroll must not reach the page's gone controls.
uMainTabReparatur::~uMainTabReparatur()
{
    // The query belongs to the data module, so the hook is cleared only while DataModul is still
    // set.
    if (DataModul)
        mandates().setAfterScroll({});
}

// Entering the repairs page always starts on the orders sub-page with the first detail page. The
// scope guard resets m_switching on every exit, a throw included.
void uMainTabReparatur::TabSheet_ReparaturenShow()
{
    m_switching = true;
    const auto done = qScopeGuard([this] { m_switching = false; });
    m_form->PageControl_Reparaturen->setCurrentWidget(m_form->TabSheet_Mandate);
    m_form->PageControl_MandatDetails->setCurrentIndex(0);
    // Recorded by hand, so that the next sub-page change sees the orders page as the one left.
    m_innerPage = m_form->TabSheet_Mandate;
    ShowMandateTab();
}

// Leaving the orders page stores its layouts and settings; showing it again reads them.
void uMainTabReparatur::innerPageChanged()
{
    QWidget* now = m_form->PageControl_Reparaturen->currentWidget();
    QWidget* left = m_innerPage;
    m_innerPage = now;
    // The now != left checks skip a change signal that lands on the page already shown, so the
    // orders page is neither saved nor reloaded for nothing.
    if (left == m_form->TabSheet_Mandate && now != left)
        LeaveMandateTab();
    if (now == m_form->TabSheet_Mandate && now != left)
        ShowMandateTab();
}

// Leaving the parts or lists page of the details stores that grid's layout.
void uMainTabReparatur::detailPageChanged()
{
    // The page now shown is stored before comparing, so each switch saves only the grid of the
    // page just left. The Details page has no grid and saves nothing.
    QWidget* left = m_detailPage;
    m_detailPage = m_form->PageControl_MandatDetails->currentWidget();
    if (left == m_form->TabSheet_MandatDetailsParts)
        SaveUserGridLayout(DBGrid_MandatParts);
    else if (left == m_form->TabSheet_MandatDetailsListen)
        SaveUserGridLayout(DBGrid_MandatListen);
}

// The value choice beside the field choice, the labels of the filter and sort choices, the
// detail area around the detail pages, and the page "Details" in front of "Teile" and "Listen".
void uMainTabReparatur::buildDetails(TKarvex_MainForm& mainForm)
{
    // The cast assumes the row holding the field choice is laid out by a platform::FlowLayout; the
    // insertWidget and indexOf calls below depend on that.
    auto* row = static_cast<platform::FlowLayout*>(ComboBox_RepUserFilter->parentWidget()->layout());
    // The value box is created here rather than taken from the form, as a sibling of the field
    // choice.
    ComboBox_RepUserFilterSets = named(new QComboBox(ComboBox_RepUserFilter->parentWidget()), "ComboBox_RepUserFilterSets");
    ComboBox_RepUserFilterSets->setMinimumContentsLength(16);
    ComboBox_RepUserFilterSets->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_RepUserFilter->setMinimumContentsLength(12);
    ComboBox_RepFilter->setMinimumContentsLength(20);
    // Each choice as wide as its longest entry, in either language.
    for (QComboBox* box : {ComboBox_RepFilter, ComboBox_RepUserFilter, ComboBox_SortOrder, ComboBox_RepUserFilterSets})
        platform::fitToContents(box);
    m_filterLabel = plainLabel(row->parentWidget(), "Label_RepFilter");
    m_sortLabel = plainLabel(row->parentWidget(), "Label_RepSortOrder");
    // The filter label goes in front of the field choice. The value box then goes right after the
    // field choice, with its index read again because the label's insertion has moved it.
    row->insertWidget(row->indexOf(ComboBox_RepUserFilter), m_filterLabel);
    row->insertWidget(row->indexOf(ComboBox_RepUserFilter) + 1, ComboBox_RepUserFilterSets);
    row->insertWidget(row->indexOf(ComboBox_SortOrder), m_sortLabel);
    // The buddies let each label's shortcut move focus to its choice.
    m_filterLabel->setBuddy(ComboBox_RepUserFilter);
    m_sortLabel->setBuddy(ComboBox_SortOrder);

    QTabWidget* pages = mainForm.PageControl_MandatDetails;
    // The detail pages are wrapped in Panel52, so that hiding the details hides the whole area.
    // The splitter slot is swapped only when the pages sit directly in a splitter.
    auto* splitter = qobject_cast<QSplitter*>(pages->parentWidget());
    Panel52 = named(new QFrame(mainForm.TabSheet_Mandate), "Panel52");
    if (splitter)
        splitter->replaceWidget(splitter->indexOf(pages), Panel52);
    auto* panel = new QVBoxLayout(Panel52);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(pages);

    // The new Details page is inserted first, and the Parts page is moved to index 1, which gives
    // the order Details, Parts, Lists.
    TabSheet_MandatDetailsInfo = named(new QWidget(pages), "TabSheet_MandatDetailsInfo");
    pages->insertTab(0, TabSheet_MandatDetailsInfo, QString());
    pages->removeTab(pages->indexOf(mainForm.TabSheet_MandatDetailsParts));
    pages->insertTab(1, mainForm.TabSheet_MandatDetailsParts, QString());
    pages->setCurrentIndex(0);

    auto* info = new QHBoxLayout(TabSheet_MandatDetailsInfo);
    auto* facts = new QGridLayout;
    Panel_MandatStatus = plainLabel(TabSheet_MandatDetailsInfo, "Panel_MandatStatus");
    Panel_MandatStatus->setAlignment(Qt::AlignCenter);
    Panel_MandatStatus->setMinimumSize(220, 28);
    Panel_MandatStatus->setFrameShape(QFrame::StyledPanel);
    facts->addWidget(Panel_MandatStatus, 0, 0, 1, 2);
    // pair puts a caption and its selectable value into the next grid row and advances line, so
    // the facts stack in the order they are added.
    int line = 1;
    auto pair = [&](QLabel*& caption, const char* captionName, QLabel*& value, const char* valueName) {
        caption = plainLabel(TabSheet_MandatDetailsInfo, captionName);
        value = plainLabel(TabSheet_MandatDetailsInfo, valueName);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(caption, line, 0);
        facts->addWidget(value, line++, 1);
    };
    pair(Label_MandatTicket, "Label_MandatTicket", DBText_MandatTicket, "DBText_MandatTicket");
    pair(Label_MandatBinCount, "Label_MandatBinCount", DBText_MandatBinCount, "DBText_MandatBinCount");
    pair(Label_MandatErstellt, "Label_MandatErstellt", DBText_MandatErstellt, "DBText_MandatErstellt");
    pair(Label_MandatUpdated, "Label_MandatUpdated", DBText_MandatUpdated, "DBText_MandatUpdated");
    Label_MandatKontrolle = plainLabel(TabSheet_MandatDetailsInfo, "Label_MandatKontrolle");
    facts->addWidget(Label_MandatKontrolle, line++, 0, 1, 2);
    facts->setRowStretch(line, 1);
    facts->setColumnStretch(1, 1);
    // Catches hover and click on the ticket text, so that eventFilter can make it act as a link.
    DBText_MandatTicket->installEventFilter(this);
    // The facts, bins and description share the width in the ratio 2:1:3.
    info->addLayout(facts, 2);

    GroupBox_MandatBins = named(new QGroupBox(TabSheet_MandatDetailsInfo), "GroupBox_MandatBins");
    auto* bins = new QVBoxLayout(GroupBox_MandatBins);
    ListBox_MandateBins = named(new QListWidget(GroupBox_MandatBins), "ListBox_MandateBins");
    ColorListRows(ListBox_MandateBins);
    bins->addWidget(ListBox_MandateBins);
    info->addWidget(GroupBox_MandatBins, 1);

    GroupBox_MandatBeschreibung = named(new QGroupBox(TabSheet_MandatDetailsInfo), "GroupBox_MandatBeschreibung");
    auto* description = new QVBoxLayout(GroupBox_MandatBeschreibung);
    RichMemo_MandatBeschreibung = named(new platform::DBRichMemo(GroupBox_MandatBeschreibung), "RichMemo_MandatBeschreibung");
    RichMemo_MandatBeschreibung->setReadOnly(true);
    description->addWidget(RichMemo_MandatBeschreibung);
    info->addWidget(GroupBox_MandatBeschreibung, 3);
    // Starts with the details shown; ShowMandateTab may hide them from the stored settings.
    setDetailsShown(true);
}

// Item data, not position, carries each code: the list choice maps open, observation and closed to
// the codes 1, 0 and 2, and the field codes index the Fragments table. Settings are restored by
// index, though, so reordering items changes what stored settings select.
void uMainTabReparatur::fillChoices()
{
    ComboBox_RepFilter->clear();
    ComboBox_RepFilter->addItem(QString(), -1);
    ComboBox_RepFilter->addItem(rsopenrepairorders, 1);
    ComboBox_RepFilter->addItem(rsobservationlist, 0);
    ComboBox_RepFilter->addItem(rsclosedrepairs, 2);
    ComboBox_RepUserFilter->clear();
    ComboBox_RepUserFilter->addItem(QString(), -1);
    const std::pair<const platform::ResourceString*, int> fields[] = {
        {&rsentry, 10}, {&rsinstallation, 0}, {&rsrow, 2}, {&rsposition, 7}, {&rslevel, 3}, {&rsticket, 8},
        {&rsdescription, 9}, {&rsemptying, 1}, {&rsrisk, 4}, {&rsgroup, 5}, {&rspart, 6}};
    for (const auto& [text, code] : fields)
        ComboBox_RepUserFilter->addItem(*text, code);
    // The sort codes match the item positions 0 to 4, and OpenMandates switches on the code.
    ComboBox_SortOrder->clear();
    const std::pair<const platform::ResourceString*, int> sorts[] = {
        {&rsentry, 0}, {&rsposition, 1}, {&rsrisk, 2}, {&rscreated, 3}, {&rsupdated, 4}};
    for (const auto& [text, code] : sorts)
        ComboBox_SortOrder->addItem(*text, code);
}

void uMainTabReparatur::setCaptions()
{
    // The parent is the main form given to the constructor.
    auto* form = static_cast<TKarvex_MainForm*>(parent());
    form->MainPageControl->setTabText(form->MainPageControl->indexOf(form->TabSheet_Reparaturen), rsrepairspage);
    form->PageControl_Reparaturen->setTabText(form->PageControl_Reparaturen->indexOf(form->TabSheet_Mandate), rsorderspage);
    form->PageControl_Reparaturen->setTabText(form->PageControl_Reparaturen->indexOf(form->TabSheet_CallList), rscalllistspage);
    QTabWidget* pages = form->PageControl_MandatDetails;
    pages->setTabText(pages->indexOf(TabSheet_MandatDetailsInfo), rsdetailspage);
    pages->setTabText(pages->indexOf(form->TabSheet_MandatDetailsParts), rspartspage);
    pages->setTabText(pages->indexOf(form->TabSheet_MandatDetailsListen), rslistspage);
    GroupBox_MandatBins->setTitle(rsadditionalbins);
    GroupBox_MandatBeschreibung->setTitle(rsdescription);
    m_filterLabel->setText(rsfilter);
    m_sortLabel->setText(rssorting);
    Label_MandatErstellt->setText(rscreated);
    Label_MandatUpdated->setText(rsupdated);
    Label_MandatTicket->setText(rsticket);
    Label_MandatBinCount->setText(rsbinslabel);
    ToolButton_RepAdd->setToolTip(rshintadd);
    ToolButton_RepDel->setToolTip(rshintdelete);
    ToolButton_RepEdit->setToolTip(rshintedit);
    ToolButton_RepPrint->setToolTip(rshintprint);
    ComboBox_RepFilter->setToolTip(rshintlistchoice);
    ComboBox_RepUserFilter->setToolTip(rshintfilterfield);
    ComboBox_RepUserFilterSets->setToolTip(rshintfiltervalue);
    ComboBox_SortOrder->setToolTip(rshintsort);
    CheckBox_SortOrderOption->setToolTip(rshintsortdirection);
    ToolButton_RepDetailsVisible->setToolTip(rshintdetailson);
    ToolButton_RepDetailsVisibleOff->setToolTip(rshintdetailsoff);
    ToolButton_RepRefresh->setToolTip(rshintrefresh);
}

// Runs on every show, so the captions follow the current resource strings. The choices are filled
// and the settings restored under m_filling; after that the field change, the query, the columns,
// the last order and the details are each run once explicitly.
void uMainTabReparatur::ShowMandateTab()
{
    setCaptions();
    {
        const platform::FlagGuard filling(m_filling);
        ComboBox_RepUserFilterSets->clear();
        fillChoices();
        // The user's stored row for GridId. Without one, each choice keeps index 0, the first item
        // fillChoices added: the blank list choice, no field, and sorting by entry.
        platform::Query sets(&DataModul->ZConnection);
        sets.sql() << QStringLiteral("select idx, flt, srt, srto, src from usersets where users_id = :uid and dbg = :dbg");
        sets.setParam(QStringLiteral("uid"), CurrentUser.Id);
        sets.setParam(QStringLiteral("dbg"), GridId);
        sets.open();
        if (!sets.isEmpty()) {
            // idx, flt and srt hold combo indices, not codes, so they are applied with
            // setCurrentIndex.
            ComboBox_RepFilter->setCurrentIndex(sets.fieldByName(QStringLiteral("idx")).asInteger());
            ComboBox_RepUserFilter->setCurrentIndex(sets.fieldByName(QStringLiteral("flt")).asInteger());
            ComboBox_SortOrder->setCurrentIndex(sets.fieldByName(QStringLiteral("srt")).asInteger());
            CheckBox_SortOrderOption->setChecked(sets.fieldByName(QStringLiteral("srto")).asInteger() == 1);
            setDetailsShown(sets.fieldByName(QStringLiteral("src")).asInteger() == 1);
        }
        // ▼ stands for descending, matching the checked state that OpenMandates turns into desc.
        CheckBox_SortOrderOption->setText(CheckBox_SortOrderOption->isChecked() ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    }
    // Called directly because its signal was ignored while filling. It refills the value box and
    // drops any old filter.
    ComboBox_RepUserFilterChange();
    OpenMandates();
    setGridColumns();
    // m_lastOrder is set when the page is left, so the page comes back on the order that was
    // current then.
    if (m_lastOrder > 0)
        mandates().locate(QStringLiteral("mid"), m_lastOrder);
    // Called explicitly so the details match even when locate finds nothing and the cursor does
    // not move.
    ZQuery_MandateAfterScroll();
}

// All three grids get the configured colours. Each grid takes the user's stored layout when one
// exists and the default columns otherwise.
void uMainTabReparatur::setGridColumns()
{
    const platform::GridColors colors = ConfiguredGridColors();
    for (platform::DBGrid* grid : {DBGrid_Mandate, DBGrid_MandatParts, DBGrid_MandatListen})
        grid->setColors(colors);
    if (!LoadUserGridLayout(DBGrid_Mandate))
        DBGrid_Mandate->setColumns({{QStringLiteral("risiko"), rsrisk.text(), 0, true},
                                    {QStringLiteral("mid"), rsentry.text(), 0, true},
                                    {QStringLiteral("erstellt"), rscreated.text(), 0, true},
                                    {QStringLiteral("anlage"), rsinstallation.text(), 0, true},
                                    {QStringLiteral("rowname"), rsrow.text(), 0, true},
                                    {QStringLiteral("level"), rslevel.text(), 0, true},
                                    {QStringLiteral("position"), rsposition.text(), 0, true},
                                    {QStringLiteral("Emptying_SetText"), rsemptying.text(), 0, true},
                                    {QStringLiteral("pgroup"), rsgroup.text(), 0, true},
                                    {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                    {QStringLiteral("ticket"), rsticket.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_MandatParts))
        DBGrid_MandatParts->setColumns({{QStringLiteral("menge"), rsamount.text(), 0, true},
                                        {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                        {QStringLiteral("pgroup"), rsgroup.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_MandatListen))
        DBGrid_MandatListen->setColumns({{QStringLiteral("slid"), rslist.text(), 0, true},
                                         {QStringLiteral("sleid"), rsentry.text(), 0, true},
                                         {QStringLiteral("CallTyp_SetText"), rslisttype.text(), 0, true},
                                         {QStringLiteral("Status_SetText"), rsstatus.text(), 0, true},
                                         {QStringLiteral("erstellt_date"), rscreated.text(), 0, true}});
}

void uMainTabReparatur::LeaveMandateTab()
{
    // A layout is saved only while the orders query is open.
    if (mandates().active())
        SaveUserGridLayout(DBGrid_Mandate);
    // When innerPageChanged calls this, the sub-page has already changed, so this branch runs only
    // for calls made while the orders sub-page is still current.
    if (mandates().active() && m_form->PageControl_Reparaturen->currentWidget() == m_form->TabSheet_Mandate) {
        if (DataModul->ZQuery_MandatePartList.active())
            SaveUserGridLayout(DBGrid_MandatParts);
        if (DataModul->ZQuery_MandateMeldeList.active())
            SaveUserGridLayout(DBGrid_MandatListen);
        if (!mandates().isEmpty())
            m_lastOrder = mandates().fieldByName(QStringLiteral("mid")).asInteger();
    }
    SaveMandateTabSettings();
}

// index turns -1 (nothing selected) into 0, so a stored value is always a valid index for
// ShowMandateTab. The details are stored as 1 while Panel52 is visible.
void uMainTabReparatur::SaveMandateTabSettings()
{
    auto index = [](const QComboBox* box) { return qMax(0, box->currentIndex()); };
    SaveUserSet(GridId, index(ComboBox_RepFilter), Panel52->isHidden() ? 0 : 1, index(ComboBox_SortOrder),
                CheckBox_SortOrderOption->isChecked() ? 1 : 0, index(ComboBox_RepUserFilter));
}

// Rebuilds the orders SQL from the list choice and sort on every call, then reopens the part and
// list queries and links them to it again.
void uMainTabReparatur::OpenMandates()
{
    CheckBox_SortOrderOption->setText(CheckBox_SortOrderOption->isChecked() ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    platform::Query& q = mandates();
    q.close();
    q.setKeyField(QStringLiteral("mid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select m.id as mid, m.vlist, m.anlage_id, a.bezeichnung as anlage, m.row_id, ar.rowname, m.bay_index,")
            << QStringLiteral("m.level, m.position, m.bins, m.bincount, m.bauteil_id, m.group_id, pg.bezeichnung as pgroup,")
            << QStringLiteral("if (m.bauteil_id = -1, m.partbezeichnung, t.bezeichnung) as bauteil, m.beschreibung, m.ticket,")
            << QStringLiteral("m.plaintext, DATE_FORMAT(m.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt, m.erstellt_date,")
            << QStringLiteral("m.erstellt_user, ") + UserDisplayNameSql(QStringLiteral("uc")) + QStringLiteral(" as Created_Login,")
            << QStringLiteral("DATE_FORMAT(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated, m.laststatus_date, m.laststatus_user,")
            << UserDisplayNameSql(QStringLiteral("uu")) + QStringLiteral(" as Updated_Login,")
            << QStringLiteral("m.status, m.risiko, m.repdone, sl.status as sl_status, le.status as sle_status, sl.typ as sl_typ,")
            << List_SetText(QStringLiteral("m.vlist")) + u',' << Risiko_SetText(QStringLiteral("m.risiko")) + u','
            << Status_SetText(StatusCodes::Order, QStringLiteral("m.status")) + u','
            << QStringLiteral("m.emptying, ") + Emptying_SetText(QStringLiteral("m.emptying")) + u','
            << QStringLiteral("m.kontroll_id, k.start as kstart, k.status as kstatus, ") + Kontroll_Typ(QStringLiteral("k.typ")) + u','
            << QStringLiteral("(select count(*) from statuslistentry c where c.mandat_id = m.id) as ListEntrys")
            << QStringLiteral("from mandate m")
            << QStringLiteral("left join anlagen a on a.id = m.anlage_id")
            << QStringLiteral("left join anlagenrows ar on ar.id = m.row_id")
            << QStringLiteral("left join teile t on t.id = m.bauteil_id")
            << QStringLiteral("left join teilegroups pg on pg.id = m.group_id")
            << QStringLiteral("left join users uc on uc.id = m.erstellt_user")
            << QStringLiteral("left join users uu on uu.id = m.laststatus_user")
            << QStringLiteral("left join kontrollen k on k.id = m.kontroll_id")
            // The order's latest list entry, so the list state is the same on every run.
            << QStringLiteral("left join statuslistentry le on le.id = (select max(x.id) from statuslistentry x where x.mandat_id = m.id)")
            << QStringLiteral("left join statuslisten sl on sl.id = le.statuslist_id")
            << QStringLiteral("where m.locid = :locid");
    // The blank list choice or none shows all orders. Code 0 shows vlist 0, code 1 shows vlist 1
    // with status up to 3, and code 2 shows vlist 1 beyond status 3 or any order with repdone set.
    const int list = SelectedCode(ComboBox_RepFilter);
    const bool any = ComboBox_RepFilter->currentIndex() <= 0;
    if (!any && list == 0)
        q.sql() << QStringLiteral("and m.vlist = 0");
    else if (!any && list == 1)
        q.sql() << QStringLiteral("and m.vlist = 1 and m.status <= 3");
    else if (!any && list == 2)
        q.sql() << QStringLiteral("and ((m.vlist = 1 and m.status > 3) or m.repdone = 1)");
    const QString dir = CheckBox_SortOrderOption->isChecked() ? QStringLiteral(" desc") : QStringLiteral(" asc");
    // -1 when no sort is chosen, which falls to the default below: highest risk first, then by
    // place, with the newest first.
    switch (ComboBox_SortOrder->currentIndex() < 0 ? -1 : SelectedCode(ComboBox_SortOrder)) {
    case 0: q.sql() << QStringLiteral("order by m.id") + dir; break;
    // arg puts the same direction on every column of the place sort.
    case 1: q.sql() << QStringLiteral("order by a.bezeichnung%1, m.row_id%1, m.level%1, m.position%1").arg(dir); break;
    case 2: q.sql() << QStringLiteral("order by m.risiko") + dir; break;
    case 3: q.sql() << QStringLiteral("order by m.erstellt_date") + dir; break;
    case 4: q.sql() << QStringLiteral("order by m.laststatus_date") + dir; break;
    default:
        q.sql() << QStringLiteral("order by m.risiko desc, a.bezeichnung, m.row_id, m.level, m.position, m.erstellt_date desc");
    }
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();

    // The bookings are loaded without a where clause and then linked as a detail of the orders
    // query, matching mid to mandat_id.
    platform::Query& parts = DataModul->ZQuery_MandatePartList;
    parts.close();
    parts.sql().clear();
    parts.sql() << QStringLiteral("select rpl.id as rplid, rpl.mandat_id, rpl.part_id, rpl.menge, t.bezeichnung as bauteil,")
                << QStringLiteral("t.bestand, tg.id as group_id, tg.bezeichnung as pgroup from mandatparts rpl")
                << QStringLiteral("left join teile t on t.id = rpl.part_id left join teilegroups tg on tg.id = t.partgroup")
                << QStringLiteral("order by rpl.id");
    parts.open();
    parts.setMasterLink(&q, QStringLiteral("mid"), QStringLiteral("mandat_id"));

    // The site's list entries, with the most recently updated list first, linked to the orders by
    // slmid.
    platform::Query& lists = DataModul->ZQuery_MandateMeldeList;
    lists.close();
    lists.sql().clear();
    lists.sql() << QStringLiteral("select sle.mandat_id as slmid, sl.id as slid, sle.id as sleid, sl.typ, sl.status,")
                << QStringLiteral("DATE_FORMAT(sl.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt_date,")
                << QStringLiteral("DATE_FORMAT(sl.update_date, '%d.%m.%Y - %H:%i') as update_date,")
                << Status_SetText(StatusCodes::StatusList, QStringLiteral("sl.status")) + u','
                << CallTyp_SetText(QStringLiteral("sl.typ"))
                << QStringLiteral("from statuslistentry sle left join mandate m on m.id = sle.mandat_id")
                << QStringLiteral("left join statuslisten sl on sl.id = sle.statuslist_id where sl.locid = :locid")
                << QStringLiteral("order by sl.update_date desc");
    lists.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    lists.open();
    lists.setMasterLink(&q, QStringLiteral("mid"), QStringLiteral("slmid"));
    ZQuery_MandateAfterScroll();
}

// The filter is also kept in ListFilter.RepairFilter. Filtering is switched on only for a
// non-empty filter, and the cursor moves to the first row so the current order is one that passes.
void uMainTabReparatur::applyFilter(const QString& filter)
{
    ListFilter.RepairFilter = filter;
    mandates().setFilter(filter);
    mandates().setFiltered(!filter.isEmpty());
    if (mandates().active())
        mandates().first();
}

// A value picked for the old field means nothing for the new one, so the value box is refilled and
// the filter dropped.
void uMainTabReparatur::ComboBox_RepUserFilterChange()
{
    FillRepFilterValues();
    applyFilter({});
}

void uMainTabReparatur::FillRepFilterValues()
{
    using namespace RepFilterCodes;
    QComboBox* box = ComboBox_RepUserFilterSets;
    // Clearing and refilling the box would otherwise fire its change handler for each step.
    const platform::FlagGuard filling(m_filling);
    const int code = chosenField(ComboBox_RepUserFilter);
    box->clear();
    // Editable only for typed fields, and enabled only once a field is chosen.
    box->setEditable(IsTypedRepFilter(code));
    box->setEnabled(code >= 0);
    if (IsTypedRepFilter(code)) {
        // Typed fields get an empty, editable box and no choice list.
        box->lineEdit()->setPlaceholderText(QString());
        box->clearEditText();
        return;
    }
    box->addItem(QString());
    // Names from the site's orders, each name once, with its id.
    auto fromOrders = [box](const QString& select, const QString& join, const QString& order) {
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("select distinct ") + select + QStringLiteral(" from mandate m") << join
                << QStringLiteral("where m.locid = :locid") << QStringLiteral("order by ") + order;
        q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        q.open();
        QSet<QString> listed;
        for (q.first(); !q.eof(); q.next()) {
            const QString name = q.fieldByName(QStringLiteral("name")).asString();
            if (name.isEmpty() || listed.contains(name))
                continue;
            listed.insert(name);
            box->addItem(name, q.fieldByName(QStringLiteral("id")).asVariant());
        }
    };
    switch (code) {
    case Installation:
        fromOrders(QStringLiteral("a.id, a.bezeichnung as name"), QStringLiteral("join anlagen a on a.id = m.anlage_id"),
                   QStringLiteral("a.bezeichnung, a.id"));
        break;
    case Emptying:
        for (int option : {RepairCodes::EmptyingNotNeeded, RepairCodes::EmptyingNecessary, RepairCodes::EmptyingDone})
            box->addItem(EmptyingChoiceText(option), option);
        box->addItem(rscurrentclearings, CurrentClearingsValue);
        break;
    case Level:
        // The level has no join, and its text serves as both id and name; ChosenMandateFilter
        // quotes it.
        fromOrders(QStringLiteral("m.level as id, m.level as name"), QString(), QStringLiteral("m.level"));
        break;
    case Risk:
        // Risks are listed from highest to lowest, with 3 as red.
        box->addItem(rsred, 3);
        box->addItem(rsorange, 2);
        box->addItem(rsgreen, 1);
        break;
    case Group:
        fromOrders(QStringLiteral("pg.id, pg.bezeichnung as name"), QStringLiteral("join teilegroups pg on pg.id = m.group_id"),
                   QStringLiteral("pg.bezeichnung, pg.id"));
        break;
    case Part:
        fromOrders(QStringLiteral("t.id, t.bezeichnung as name"), QStringLiteral("join teile t on t.id = m.bauteil_id"),
                   QStringLiteral("t.bezeichnung, t.id"));
        break;
    default: break;
    }
    // Index 0 is the blank item, which stands for no value.
    box->setCurrentIndex(0);
}

// A typed field filters by the current text, and a choice field by the item picked after the blank
// one. The blank item, or no field at all, clears the filter.
void uMainTabReparatur::ComboBox_RepUserFilterSetsChange()
{
    const int code = chosenField(ComboBox_RepUserFilter);
    QComboBox* box = ComboBox_RepUserFilterSets;
    if (IsTypedRepFilter(code))
        applyFilter(TypedMandateFilter(code, box->currentText()));
    else if (code >= 0 && box->currentIndex() > 0)
        applyFilter(ChosenMandateFilter(code, box->currentData()));
    else
        applyFilter({});
}

// The two buttons always show opposite states. The visibility of Panel52 is what
// SaveMandateTabSettings stores.
void uMainTabReparatur::setDetailsShown(bool shown)
{
    Panel52->setVisible(shown);
    ToolButton_RepDetailsVisible->setChecked(shown);
    ToolButton_RepDetailsVisibleOff->setChecked(!shown);
}

void uMainTabReparatur::ToolButton_RepDetailsVisibleClick()
{
    setDetailsShown(true);
}

void uMainTabReparatur::ToolButton_RepDetailsVisibleOffClick()
{
    setDetailsShown(false);
}

void uMainTabReparatur::DBText_MandatTicketClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    // When TicketAddress gives an empty address, nothing is opened.
    const QString address = TicketAddress(q.fieldByName(QStringLiteral("ticket")).asString());
    if (!address.isEmpty())
        platform::interaction().openDocumentOrSay(address);
}

bool uMainTabReparatur::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBText_MandatTicket) {
        // Releasing the left button counts as a click. Entering the label shows the pointing hand
        // only when it has a ticket text and a ticket address is configured.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            RunGuarded([this] { DBText_MandatTicketClick(); });
        else if (event->type() == QEvent::Enter)
            DBText_MandatTicket->setCursor(DBText_MandatTicket->text().isEmpty() || AppConfig.TicketUrl.isEmpty()
                                               ? Qt::ArrowCursor
                                               : Qt::PointingHandCursor);
    }
    // Events are passed on, not consumed, so the label keeps its normal handling.
    return QObject::eventFilter(watched, event);
}

void uMainTabReparatur::RefreshMandates()
{
    platform::Query& parts = DataModul->ZQuery_MandatePartList;
    platform::Query& lists = DataModul->ZQuery_MandateMeldeList;
    // The grid stops repainting during the refresh, and the scope guard turns it back on even when
    // a refresh throws.
    DBGrid_Mandate->setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] { DBGrid_Mandate->setUpdatesEnabled(true); });
    // The order, booking and list are taken before the refresh, because the refresh can move the
    // cursors.
    const platform::Bookmark mark = mandates().bookmark();
    const int booking = currentId(parts, "rplid");
    const int list = currentId(lists, "slid");
    mandates().refresh();
    parts.refresh();
    lists.refresh();
    // The order may have gone, in which case its bookmark is no longer valid.
    if (mandates().bookmarkValid(mark))
        mandates().gotoBookmark(mark);
    if (booking > 0)
        parts.locate(QStringLiteral("rplid"), booking);
    if (list > 0)
        lists.locate(QStringLiteral("slid"), list);
    ZQuery_MandateAfterScroll();
}

// Everything is first reset to the empty state and then filled only when there is a current order
// with a mid. A closed or empty query therefore leaves the buttons disabled and the panels hidden.
void uMainTabReparatur::ZQuery_MandateAfterScroll()
{
    RichMemo_MandatBeschreibung->clear();
    ListBox_MandateBins->clear();
    for (QLabel* label : {Label_MandatKontrolle, DBText_MandatErstellt, DBText_MandatUpdated, Panel_MandatStatus})
        label->clear();
    for (QLabel* label : {Label_MandatTicket, DBText_MandatTicket, Label_MandatBinCount, DBText_MandatBinCount,
                          Label_MandatErstellt, DBText_MandatErstellt, Label_MandatUpdated, DBText_MandatUpdated})
        label->hide();
    SetRiskPanelColors(Panel_MandatStatus, 0);
    GroupBox_MandatBins->hide();
    GroupBox_MandatBeschreibung->hide();
    ToolButton_RepEdit->setEnabled(false);
    ToolButton_RepDel->setEnabled(false);
    ToolButton_RepPrint->setEnabled(false);

    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty() || q.fieldByName(QStringLiteral("mid")).isNull())
        return;
    auto text = [&q](const char* name) { return q.fieldByName(QLatin1String(name)).asString(); };
    auto number = [&q](const char* name) { return q.fieldByName(QLatin1String(name)).asInteger(); };
    for (QLabel* label : {Label_MandatTicket, DBText_MandatTicket, Label_MandatBinCount, DBText_MandatBinCount})
        label->show();
    DBText_MandatTicket->setText(text("ticket"));
    DBText_MandatBinCount->setText(text("bincount"));
    ToolButton_RepEdit->setEnabled(true);
    ToolButton_RepPrint->setEnabled(true);
    // Users with the repair-edit right or experts get the edit picture; the others get the view
    // picture for the same dialog.
    const bool editor = CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
    ToolButton_RepEdit->setIcon(editor ? editingIcon() : viewingIcon());
    // Delete is offered only for an editor, for an order whose inspection is not closed and which
    // has no list entry, status up to 2 and no repdone set. ToolButton_RepDelClick checks again
    // under the row lock.
    ToolButton_RepDel->setEnabled(editor && number("kstatus") != 2 && number("ListEntrys") == 0 && number("status") <= 2
                                  && number("repdone") != 1);

    // The time and user are shown only when both are known.
    auto stamp = [&](QLabel* caption, QLabel* value, const char* when, const char* who) {
        if (text(when).isEmpty() || text(who).isEmpty())
            return;
        caption->show();
        value->show();
        value->setText(text(when) + QStringLiteral("   (") + text(who) + u')');
    };
    stamp(Label_MandatErstellt, DBText_MandatErstellt, "erstellt", "Created_Login");
    stamp(Label_MandatUpdated, DBText_MandatUpdated, "updated", "Updated_Login");
    Label_MandatKontrolle->setText(
        KontrolleText(number("kontroll_id"), text("Kontroll_Typ"), q.fieldByName(QStringLiteral("kstart")).asDate()));
    // The ticket looks like a link only with a configured address and a ticket that is not blank.
    ShowTicketAsLink(DBText_MandatTicket, !AppConfig.TicketUrl.isEmpty() && !text("ticket").trimmed().isEmpty());
    SetRiskPanelColors(Panel_MandatStatus, number("risiko"));
    Panel_MandatStatus->setText(text("Status_SetText"));
    RichMemo_MandatBeschreibung->loadRtf(q.fieldByName(QStringLiteral("beschreibung")).asBytes());
    GroupBox_MandatBeschreibung->show();
    // Bins are stored one per line, and blank lines are dropped.
    ListBox_MandateBins->addItems(text("bins").split(u'\n', Qt::SkipEmptyParts));
    GroupBox_MandatBins->show();
}

// The print dialog for the order and the list; afterwards the order, its booking and its list
// entry are current again, and the details follow the orders list again.
void uMainTabReparatur::ToolButton_RepPrintClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    platform::Query& parts = DataModul->ZQuery_MandatePartList;
    platform::Query& lists = DataModul->ZQuery_MandateMeldeList;
    // These ids are taken before the dialog, so that the guard can find the booking and list entry
    // again afterwards.
    const int booking = currentId(parts, "rplid");
    const int listOrder = currentId(lists, "slmid");
    // While the dialog runs, the orders query has no after-scroll, so no row it moves to rebuilds
    // the details. On every exit the guard relocates the booking and list entry and then puts the
    // hook back.
    const platform::DataSet::AfterScroll afterScroll = q.afterScroll();
    q.setAfterScroll({});
    const auto reattach = qScopeGuard([&] {
        if (booking > 0)
            parts.locate(QStringLiteral("rplid"), booking);
        if (listOrder > 0)
            lists.locate(QStringLiteral("slmid"), listOrder);
        q.setAfterScroll(afterScroll);
    });
    TKarvex_MainForm& form = *static_cast<TKarvex_MainForm*>(parent());
    // The dialog gets the current order's id, the orders filter in effect, and the three grids.
    documents::ShowPrintDialog(ReportKinds::Mandate, q.fieldByName(QStringLiteral("mid")).asInteger(), q.filter(),
                               {DBGrid_Mandate, form.DBGrid_MandatParts, form.DBGrid_MandatListen});
}

void uMainTabReparatur::ToolButton_RepEditClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    const int order = q.fieldByName(QStringLiteral("mid")).asInteger();
    // The dialog reads the order to show from ReparaturMandateID, so it is set before the dialog
    // opens.
    ReparaturMandateID = order;
    // The orders are reloaded only when the dialog saved; the bookings and list entries are
    // refreshed in any case.
    if (platform::interaction().execDialog(ReparaturClosedDialog()) == TReparaturClosedForm::ResultSaved) {
        q.refresh();
        q.locate(QStringLiteral("mid"), order);
    }
    DataModul->ZQuery_MandatePartList.refresh();
    DataModul->ZQuery_MandateMeldeList.refresh();
    // The report-list queries are refreshed too when they are open, since they show the same
    // orders' entries.
    if (DataModul->ZQuery_RepStatusMeldungList.active()) {
        DataModul->ZQuery_RepStatusMeldungList.refresh();
        if (DataModul->ZQuery_RepStatusMeldungEntry.active())
            DataModul->ZQuery_RepStatusMeldungEntry.refresh();
    }
    ZQuery_MandateAfterScroll();
}

void uMainTabReparatur::ToolButton_RepDelClick()
{
    // The right is checked before anything else, so nothing is asked of a user who may not delete.
    if (!RequireRightOrExpert(&TUser::rrepe))
        return;
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    const int order = q.fieldByName(QStringLiteral("mid")).asInteger();
    // The order where the question places it, in the state the details show.
    RecordSnapshot shown(QStringLiteral("mandate"), {QStringLiteral("anlage_id"), QStringLiteral("row_id"),
                                                     QStringLiteral("bay_index"), QStringLiteral("level"),
                                                     QStringLiteral("position"), QStringLiteral("status")});
    shown.take(q, order);
    // The question names the order by its id and its place.
    if (!platform::interaction().confirm(rsreallydeleterecord.text().arg(order).arg(OrderPlace(q))))
        return;
    // The checks and the delete run as one write, so the lock taken by the select lasts until the
    // delete.
    RunWrite([order, &shown] {
        // The order as it is now: not on any list, not beyond the clearing, not booked, its
        // inspection not closed.
        platform::Query now(&DataModul->ZConnection);
        // for update locks the order row, so no other workstation can put it on a list or move it
        // on between these checks and the delete.
        now.sql() << QStringLiteral("select m.status, m.repdone, k.status as kstatus,")
                  << QStringLiteral("(select count(*) from statuslistentry c where c.mandat_id = m.id) as entries")
                  << QStringLiteral("from mandate m left join kontrollen k on k.id = m.kontroll_id")
                  << QStringLiteral("where m.id = :mid and m.locid = :locid for update");
        now.setParam(QStringLiteral("mid"), order);
        now.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        now.open();
        // A gone order, a status beyond clearing done, repdone set, a closed inspection or any
        // list entry stops the delete with StaleRecord.
        if (now.isEmpty() || now.fieldByName(QStringLiteral("status")).asInteger() > RepairCodes::OrderClearingDone
            || now.fieldByName(QStringLiteral("repdone")).asInteger() == 1
            || now.fieldByName(QStringLiteral("kstatus")).asInteger() == 2
            || now.fieldByName(QStringLiteral("entries")).asInteger() > 0)
            throw StaleRecord(rsordernotdeletable);
        // Still deletable, but moved or in another state than asked: the general message.
        shown.lockUnchanged(rsordernotdeletable);
        // The order is deleted only after both checks have passed under the lock.
        DeleteMandate(order);
    });
    // Reloads the orders and their details, keeping the current order when it still exists.
    RefreshMandates();
}
