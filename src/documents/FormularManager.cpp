/*
 * Manages report template files and the rows of the templates table that bind them to a site's
 * kinds and sub-kinds. A tree shows the current site's bindings, and a list shows the files in the
 * template folder that no site's row names. The commands bind, rename, unbind, set the default,
 * switch publication, open the designer and archive unused files. Each write runs in RunWrite: it
 * locks the rows, compares them with the snapshots taken when the tree was built (m_shown,
 * m_bindings) and refuses with StaleRecord on a difference. It notes what it wrote, and
 * adoptWritten takes that over after success, while a refusal rebuilds everything through
 * reloadAfterRefusal.
 */
#include "documents/FormularManager.h"

#include "documents/DruckenDialog.h"
#include "documents/FormularManager_resstrings.h"
#include "documents/TemplateFiles.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/files/Zip.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace documents;
using platform::named;

// The constructor sets this pointer and the destructor clears it, but only while it still points
// to that instance.
TFormularManagerForm* FormularManagerForm = nullptr;

std::vector<const platform::ResourceString*> formularmanager_ResourceStrings()
{
    // One pointer per entry of the module's string list, produced by the same list macro that
    // declares the strings.
    return {FORMULARMANAGER_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// Pairs a top-level kind, stored as hgroup, with the caption the tree and bindingText show for it.
struct KindCaption {
    int kind;
    const platform::ResourceString* caption;
};

// BuildTree sorts these entries by their translated caption and skips a caption already used.
// bindingText takes the caption of the last entry whose kind matches.
const KindCaption KindCaptions[] = {
    {ReportKinds::Inbox, &rsinbox},         {ReportKinds::Kontrollen, &rskontrollen},
    {ReportKinds::Mandate, &rsreparaturen}, {ReportKinds::StatusListen, &rsmeldungen},
    {ReportKinds::Emptying, &rsemptying},
};

// A statement run once, on the data module's connection.
class Statement : public platform::Query {
public:
    // The lines are appended in order; the caller sets the parameters and opens or executes the
    // statement.
    explicit Statement(const QStringList& lines) : platform::Query(&DataModul->ZConnection)
    {
        for (const QString& line : lines)
            sql() << line;
    }
};

// The site's rows of the sub-kind.
class TemplateQuery : public Statement {
public:
    // Opens at construction. Since hgroup and ugroup are fixed by the where clause, the rows come
    // out ordered by template name.
    TemplateQuery(int hgroup, int ugroup)
        : Statement({QStringLiteral("select"), QStringLiteral("t.id as tid, t.hgroup, t.ugroup, t.template, t.public, t.std"),
                                   QStringLiteral("from templates t"), QStringLiteral("where"), QStringLiteral("locid = :locid"),
                                   QStringLiteral("and hgroup = :hgroup and ugroup = :ugroup"),
                                   QStringLiteral("order by hgroup, ugroup, template")})
    {
        // Only the current site's rows; boundBySomeSite and the full read in BuildTree look at
        // every site.
        setParam(QStringLiteral("locid"), AppConfig.LocationId);
        setParam(QStringLiteral("hgroup"), hgroup);
        setParam(QStringLiteral("ugroup"), ugroup);
        open();
    }
};

// Whether any site binds the name: the folder is shared, so a file is unused only when no
// site's row names it.
bool boundBySomeSite(const QString& name)
{
    // No locid condition, so a row of any site counts.
    Statement q({QStringLiteral("select template from templates"), QStringLiteral("where template = :TemplateName")});
    q.setParam(QStringLiteral("TemplateName"), name);
    q.open();
    return !q.isEmpty();
}

// Inside a write: the template rows that `where` names, read under their locks. No "order by":
// a locking read in key order would lock by the primary key and let two binds deadlock.
class LockedTemplateRows : public platform::Query {
public:
    // `where` is pasted into the SQL text, while values reach the statement only through `params`.
    // Every row read is locked until the transaction ends.
    LockedTemplateRows(platform::Connection& connection, const QString& where, const QList<std::pair<QString, QVariant>>& params)
        : platform::Query(&connection)
    {
        sql() << QStringLiteral("select id, locid, hgroup, ugroup, template, std from templates")
              << QStringLiteral("where ") + where + QStringLiteral(" for update");
        for (const auto& [name, value] : params)
            setParam(name, value);
        open();
    }
};

// Where the rows a data set read bind their files, by file name, each in id order.
QHash<QString, QList<TemplateBinding>> bindingsByName(platform::Query& rows)
{
    QHash<QString, QList<TemplateBinding>> bindings;
    // One list per file name; a name bound in several sub-kinds or sites collects several entries.
    for (rows.first(); !rows.eof(); rows.next())
        bindings[rows.fieldByName(QStringLiteral("template")).asString()].append(
            {rows.fieldByName(QStringLiteral("id")).asInteger(), rows.fieldByName(QStringLiteral("locid")).asInteger(),
             rows.fieldByName(QStringLiteral("hgroup")).asInteger(), rows.fieldByName(QStringLiteral("ugroup")).asInteger()});
    // Sorting by id makes two reads of the same rows compare equal even though the locking read
    // has no order, which lockBindingsUnchanged relies on.
    for (QList<TemplateBinding>& list : bindings)
        std::sort(list.begin(), list.end(), [](const TemplateBinding& a, const TemplateBinding& b) { return a.id < b.id; });
    return bindings;
}

// Inside a write: the rows of every site that bind the name, under their locks.
QList<TemplateBinding> lockBindings(const QString& name)
{
    // An empty list when no row of any site names the file.
    LockedTemplateRows rows(DataModul->ZConnection, QStringLiteral("template = :name"), {{QStringLiteral("name"), name}});
    return bindingsByName(rows).value(name);
}

// Inside a write: the names bound in a sub-kind of the site, read under their locks; the ids of
// its defaults, in ascending order, in `defaults`.
QStringList lockSubKind(platform::Connection& connection, int locid, int hgroup, int ugroup, QList<int>* defaults = nullptr)
{
    LockedTemplateRows rows(connection, QStringLiteral("locid = :locid and hgroup = :hgroup and ugroup = :ugroup"),
                            {{QStringLiteral("locid"), locid}, {QStringLiteral("hgroup"), hgroup}, {QStringLiteral("ugroup"), ugroup}});
    QStringList names;
    for (rows.first(); !rows.eof(); rows.next()) {
        names << rows.fieldByName(QStringLiteral("template")).asString();
        // Only std = 1 counts as a default; other values are left out of `defaults`.
        if (defaults && rows.fieldByName(QStringLiteral("std")).asInteger() == 1)
            defaults->append(rows.fieldByName(QStringLiteral("id")).asInteger());
    }
    // Sorted so that ToolButton_SetStarClick can compare it with its own sorted list by equality.
    if (defaults)
        std::sort(defaults->begin(), defaults->end());
    return names;
}

QString inUseMessage(const QString& name)
{
    // The template name, a line break, then the in-use text.
    return name + QStringLiteral("\n\r") + rstemplateinuse.text();
}

QString archiveFolder()
{
    return platform::configFolder() + QStringLiteral(".backup/");
}

}  // namespace

// Builds the tool bar, the tree of bindings, the list of unused files and the Close button, and
// connects each command through guarded(...). The global pointer is set here, so
// FormularManagerForm names the newest instance.
TFormularManagerForm::TFormularManagerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormularManagerForm"));
    FormularManagerForm = this;
    auto* toolBar = named(new QToolBar(this), "ToolBar1");
    // Each tool button gets its object name, a standard style icon and a place on the tool bar, in
    // the order of the calls below.
    auto button = [&](const char* name, QStyle::StandardPixmap icon) {
        auto* b = named(new QToolButton(toolBar), name);
        b->setIcon(platform::standardIcon(icon));
        toolBar->addWidget(b);
        return b;
    };
    ToolButton_Expand = button("ToolButton_Expand", QStyle::SP_ArrowDown);
    ToolButton_Collapse = button("ToolButton_Collapse", QStyle::SP_ArrowUp);
    toolBar->addSeparator();
    ToolButton_AddTemplate = button("ToolButton_AddTemplate", QStyle::SP_FileDialogNewFolder);
    ToolButton_EditTemplate = button("ToolButton_EditTemplate", QStyle::SP_FileDialogDetailedView);
    ToolButton_DelTemplate = button("ToolButton_DelTemplate", QStyle::SP_TrashIcon);
    ToolButton_SetStar = button("ToolButton_SetStar", QStyle::SP_DialogApplyButton);
    ToolButton_SetPublic = button("ToolButton_SetPublic", QStyle::SP_DriveNetIcon);
    toolBar->addSeparator();
    ToolButton_Zip = button("ToolButton_Zip", QStyle::SP_DialogSaveButton);

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    TreeView1 = named(new QTreeWidget(GroupBox1), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumSize(320, 360);
    (new QVBoxLayout(GroupBox1))->addWidget(TreeView1);
    GroupBox2 = named(new QGroupBox(this), "GroupBox2");
    ListBox = named(new QListWidget(GroupBox2), "ListBox");
    ListBox->setSortingEnabled(true);
    (new QVBoxLayout(GroupBox2))->addWidget(ListBox);
    BitBtn_Close = named(new QPushButton(this), "BitBtn_Close");

    auto* lists = new QHBoxLayout();
    // The stretch factors 3 and 2 give the tree three fifths of the width and the list two fifths.
    lists->addWidget(GroupBox1, 3);
    lists->addWidget(GroupBox2, 2);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    bottom->addWidget(BitBtn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, guarded(this, &TFormularManagerForm::TreeView1SelectionChanged));
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, guarded(this, &TFormularManagerForm::TreeView1DblClick));
    connect(ListBox, &QListWidget::itemDoubleClicked, this, guarded(this, &TFormularManagerForm::ListBoxDblClick));
    connect(ToolButton_Expand, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_ExpandClick));
    connect(ToolButton_Collapse, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_CollapseClick));
    connect(ToolButton_AddTemplate, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_AddTemplateClick));
    connect(ToolButton_EditTemplate, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_EditTemplateClick));
    connect(ToolButton_DelTemplate, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_DelTemplateClick));
    connect(ToolButton_SetStar, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_SetStarClick));
    connect(ToolButton_SetPublic, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_SetPublicClick));
    connect(ToolButton_Zip, &QToolButton::clicked, this, guarded(this, &TFormularManagerForm::ToolButton_ZipClick));
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::accept);
    // Captions are set again in each FormShow, so a change of language between showings is picked
    // up.
    setCaptions();
}

TFormularManagerForm::~TFormularManagerForm()
{
    // Another instance may have taken the global pointer meanwhile; it is then left alone.
    if (FormularManagerForm == this)
        FormularManagerForm = nullptr;
}

TFormularManagerForm& FormularManagerDialog()
{
    return OnFirstUse(FormularManagerForm);
}

void TFormularManagerForm::setCaptions()
{
    setWindowTitle(rsffrmmanager);
    BitBtn_Close->setText(rsclose);
    GroupBox1->setTitle(rsboundtemplates);
    GroupBox2->setTitle(rsunusedtemplates);
    ToolButton_Expand->setToolTip(rsexpand);
    ToolButton_Collapse->setToolTip(rscollapse);
    ToolButton_AddTemplate->setToolTip(rsaddtemplate);
    ToolButton_EditTemplate->setToolTip(rsrenametemplate);
    ToolButton_DelTemplate->setToolTip(rsdeltemplate);
    ToolButton_SetStar->setToolTip(rssetstandard);
    ToolButton_SetPublic->setToolTip(rspublication);
    ToolButton_Zip->setToolTip(rsarchiveunused);
}

void TFormularManagerForm::showEvent(QShowEvent* event)
{
    // The base event runs first, then FormShow inside RunGuarded.
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TFormularManagerForm::hideEvent(QHideEvent* event)
{
    // The tree is emptied on each hide; BuildTree fills it anew on the next show.
    FormClose();
    QDialog::hideEvent(event);
}

void TFormularManagerForm::FormClose()
{
    TreeView1->clear();
}

void TFormularManagerForm::FormShow()
{
    setCaptions();
    // The row commands stay disabled until a selection enables them in TreeView1SelectionChanged.
    for (QToolButton* b : {ToolButton_AddTemplate, ToolButton_EditTemplate, ToolButton_DelTemplate, ToolButton_SetStar,
                           ToolButton_SetPublic})
        b->setEnabled(false);
    const QString folder = TemplateFolder();
    // The folder is created when it is missing, so listing it below finds it.
    platform::forceDirectories(folder);
    HidePath(folder);
    // The list must be filled before the tree is built, because BuildTree removes each bound name
    // from it.
    FillUnusedList();
    BuildTree();
    updateArchiveButton();
}

void TFormularManagerForm::FillUnusedList()
{
    ListBox->clear();
    QStringList files;
    // Every file with the template extension. The extension is cut off, so the list holds bare
    // names, for example "Rechnung" for "Rechnung" followed by the extension.
    ListFiles(TemplateFolder(), QStringLiteral("*") + QLatin1String(TemplateExtension), files);
    for (const QString& file : files)
        ListBox->addItem(file.chopped(int(qstrlen(TemplateExtension))));
}

void TFormularManagerForm::removeUnused(const QString& name)
{
    // Every exact match goes; a name not listed changes nothing.
    for (QListWidgetItem* item : ListBox->findItems(name, Qt::MatchExactly))
        delete item;
}

QStringList TFormularManagerForm::UnusedNames() const
{
    QStringList names;
    for (int i = 0; i < ListBox->count(); ++i)
        names << ListBox->item(i)->text();
    return names;
}

void TFormularManagerForm::updateArchiveButton()
{
    // Archiving is offered only while at least one unused name is listed.
    ToolButton_Zip->setEnabled(ListBox->count() > 0);
}

std::optional<rNodeData> TFormularManagerForm::NodeData(const QTreeWidgetItem* node)
{
    // The root node carries no data, so it yields nullopt, just as a null node does.
    if (!node)
        return std::nullopt;
    const QVariant v = node->data(0, Qt::UserRole);
    if (!v.canConvert<rNodeData>())
        return std::nullopt;
    return v.value<rNodeData>();
}

bool TFormularManagerForm::IsTemplateNode(const QTreeWidgetItem* node)
{
    const std::optional<rNodeData> d = NodeData(node);
    // Kind and sub-kind nodes carry Tid -1 and an empty name, so only rows read from or stored in
    // the table qualify.
    return d && d->Tid > 0 && !d->Template.isEmpty();
}

void TFormularManagerForm::setNodeData(QTreeWidgetItem* node, const rNodeData& data)
{
    // The data is stored before drawing, because drawNode reads it back from the node.
    node->setData(0, Qt::UserRole, QVariant::fromValue(data));
    drawNode(node);
}

QTreeWidgetItem* TFormularManagerForm::addNode(QTreeWidgetItem* parent, const QString& text, const rNodeData& data)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    rNodeData d = data;
    // Each node added takes the next number; BuildTree starts the count at 1, after the root.
    d.Index = m_nextIndex++;
    setNodeData(node, d);
    return node;
}

// Template nodes: grey when not public, red when the file is missing (red wins), bold when the
// default. Every other node keeps the default look.
void TFormularManagerForm::drawNode(QTreeWidgetItem* node) const
{
    QFont font = TreeView1->font();
    QBrush colour;
    if (IsTemplateNode(node)) {
        const std::optional<rNodeData> d = NodeData(node);
        font.setBold(d->Std == 1);
        // The file is checked on each draw, so a file removed or renamed outside shows red on the
        // next redraw.
        if (!TemplateFileExists(TemplateFolder(), d->Template))
            colour = QBrush(Qt::red);
        else if (d->Public != 1)
            colour = TreeView1->palette().brush(QPalette::Dark);
    }
    node->setFont(0, font);
    // Other nodes pass an empty brush; the colour goes through platform::readableOn against the
    // tree's base colour.
    node->setForeground(0, platform::readableOn(colour, TreeView1->palette().color(QPalette::Base)));
}

// What the commands on a template row compare.
TFormularManagerForm::Shown TFormularManagerForm::shownColumns()
{
    // `place` holds where the row is and which file it names; `role` also holds publication and
    // the default mark, for commands whose effect depends on them.
    const QStringList place{QStringLiteral("hgroup"), QStringLiteral("ugroup"), QStringLiteral("template")};
    return {RecordSnapshot(QStringLiteral("templates"), place),
            RecordSnapshot(QStringLiteral("templates"), place + QStringList{QStringLiteral("public"), QStringLiteral("std")})};
}

void TFormularManagerForm::keepShown(const platform::DataSet& row, int tid)
{
    Shown shown = shownColumns();
    // Both snapshots are taken from the row the data set currently stands on, for the id `tid`; a
    // later call for the same id replaces them.
    shown.place.take(row, tid);
    shown.role.take(row, tid);
    m_shown.insert(tid, shown);
}

void TFormularManagerForm::lockShown(int tid, Compare compare)
{
    // A template with no snapshot, for example one not read by the last BuildTree, is refused as
    // stale.
    const auto shown = m_shown.find(tid);
    if (shown == m_shown.end())
        throw StaleRecord();
    (compare == Compare::Role ? shown->role : shown->place).lockUnchanged();
}

void TFormularManagerForm::keepShownWritten(int tid)
{
    // Rows without a snapshot are skipped and not noted as written.
    const auto shown = m_shown.find(tid);
    if (shown == m_shown.end())
        return;
    shown->place.keepWritten();
    shown->role.keepWritten();
    // The written rows are adopted only in adoptWritten. A refused write leaves the shown state as
    // it was, and BuildTree then drops the list.
    m_writtenRows.append(tid);
}

void TFormularManagerForm::lockBindingsUnchanged(const QString& name)
{
    // The locked rows must equal the ones BuildTree read for the name; a name never read compares
    // with an empty list.
    if (lockBindings(name) != m_bindings.value(name))
        throw StaleRecord();
}

void TFormularManagerForm::keepBindingsWritten(const QString& name)
{
    // Read after this transaction's own write, so the list holds the rows as written.
    m_writtenBindings.insert(name, lockBindings(name));
}

// Called only after RunWrite reported success; it moves each noted row and binding list into the
// shown state.
void TFormularManagerForm::adoptWritten()
{
    for (int tid : std::as_const(m_writtenRows))
        if (const auto shown = m_shown.find(tid); shown != m_shown.end()) {
            shown->place.adoptWritten();
            shown->role.adoptWritten();
            // Every command compares a written row's place, so its node is where it belongs.
            if (QTreeWidgetItem* node = TemplateNode(tid)) {
                rNodeData d = *NodeData(node);
                d.Template = shown->role.value(QStringLiteral("template"));
                d.Public = shown->role.value(QStringLiteral("public")).toInt();
                d.Std = shown->role.value(QStringLiteral("std")).toInt();
                node->setText(0, d.Template);
                setNodeData(node, d);
            }
        }
    // insert replaces the list for each name. A name left without rows keeps an empty list, which
    // value() treats like an absent one.
    for (auto it = m_writtenBindings.cbegin(); it != m_writtenBindings.cend(); ++it)
        m_bindings.insert(it.key(), it.value());
    m_writtenRows.clear();
    m_writtenBindings.clear();
}

void TFormularManagerForm::BuildTree()
{
    TreeView1->clear();
    // The snapshots and written notes belong to the tree, so they go with it.
    m_shown.clear();
    m_writtenRows.clear();
    m_writtenBindings.clear();
    m_nextIndex = 0;
    QList<KindCaption> kinds(std::begin(KindCaptions), std::end(KindCaptions));
    // Kinds are ordered by their translated caption. When two captions read the same, only one of
    // them gets a node.
    std::sort(kinds.begin(), kinds.end(),
              [](const KindCaption& a, const KindCaption& b) { return a.caption->text().localeAwareCompare(b.caption->text()) < 0; });
    auto* root = new QTreeWidgetItem(TreeView1, QStringList{rsalleformulare.text()});
    m_nextIndex = 1;
    QStringList captions;
    for (const KindCaption& k : kinds) {
        const QString caption = k.caption->text();
        if (captions.contains(caption))
            continue;
        captions << caption;
        // Kind nodes carry Tid -1 and UGroup -1, so SubKindNode never matches them and adding a
        // template is disabled on them.
        QTreeWidgetItem* kindNode = addNode(root, caption, {0, -1, k.kind, -1, {}, -1, -1});
        const std::pair<const platform::ResourceString*, int> subKinds[] = {{&rsreports, ReportKinds::SingleRecord},
                                                                            {&rslisten, ReportKinds::List}};
        for (const auto& [subCaption, offset] : subKinds) {
            // A sub-kind's ugroup is the kind plus its offset; bindingText reverses this, treating
            // ugroup − hgroup == List as a list and anything else as reports.
            const int ugroup = k.kind + offset;
            QTreeWidgetItem* subNode = addNode(kindNode, subCaption->text(), {0, -1, k.kind, ugroup, {}, -1, -1});
            // One query per sub-kind, run while the tree is built.
            TemplateQuery q(k.kind, ugroup);
            for (q.first(); !q.eof(); q.next()) {
                const QString name = q.fieldByName(QStringLiteral("template")).asString();
                const int tid = q.fieldByName(QStringLiteral("tid")).asInteger();
                addNode(subNode, name,
                        {0, tid, k.kind, ugroup, name, q.fieldByName(QStringLiteral("public")).asInteger(),
                         q.fieldByName(QStringLiteral("std")).asInteger()});
                // The snapshot is taken from the same row that made the node, so later commands
                // compare with exactly what the tree shows.
                keepShown(q, tid);
                // A file bound in this site is not unused.
                removeUnused(name);
            }
        }
    }
    // Files other sites bind are in use as well; where each file is bound is what an unbinding
    // names and a rename leaves behind.
    Statement all({QStringLiteral("select id, locid, hgroup, ugroup, template from templates order by id")});
    all.open();
    m_bindings = bindingsByName(all);
    // The folder is shared, so a name bound only by another site leaves the list too.
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        removeUnused(it.key());
    root->setExpanded(true);
}

QTreeWidgetItem* TFormularManagerForm::SubKindNode(int ugroup) const
{
    // Finds the first sub-kind node of the ugroup; template nodes have a positive Tid and are
    // passed over.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const std::optional<rNodeData> d = NodeData(*it);
        if (d && d->Tid < 0 && d->UGroup == ugroup)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* TFormularManagerForm::TemplateNode(int tid) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const std::optional<rNodeData> d = NodeData(*it);
        if (d && d->Tid == tid)
            return *it;
    }
    return nullptr;
}

void TFormularManagerForm::TreeView1SelectionChanged()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    const std::optional<rNodeData> d = NodeData(node);
    // Sub-kind nodes and template nodes both carry positive HGroup and UGroup, so a template can
    // be added from either.
    ToolButton_AddTemplate->setEnabled(d && d->HGroup > 0 && d->UGroup > 0);
    const bool isTemplate = IsTemplateNode(node);
    ToolButton_DelTemplate->setEnabled(isTemplate);
    // Renaming needs the file itself, so it is disabled for a red node.
    ToolButton_EditTemplate->setEnabled(isTemplate && TemplateFileExists(TemplateFolder(), d->Template));
    // Marking the current default again is not offered.
    ToolButton_SetStar->setEnabled(isTemplate && d->Std != 1);
    ToolButton_SetPublic->setEnabled(isTemplate);
    if (isTemplate)
        ToolButton_SetPublic->setToolTip(d->Public == 1 ? rssetnotpublic.text() : rssetpublic.text());
    else
        ToolButton_SetPublic->setToolTip(rspublication);
    updateArchiveButton();
}

void TFormularManagerForm::ToolButton_ExpandClick()
{
    if (QTreeWidgetItem* node = TreeView1->currentItem())
        TreeView1->expandRecursively(TreeView1->indexFromItem(node));
}

void TFormularManagerForm::ToolButton_CollapseClick()
{
    // Children are collapsed before their parent, so the whole branch is closed, not only the
    // selected node.
    std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* node) {
        for (int i = 0; i < node->childCount(); ++i)
            collapse(node->child(i));
        node->setExpanded(false);
    };
    if (QTreeWidgetItem* node = TreeView1->currentItem())
        collapse(node);
}

int TFormularManagerForm::templateRowCount(int hgroup, int ugroup)
{
    // A fresh count of the site's rows in the sub-kind, read outside any transaction.
    return TemplateQuery(hgroup, ugroup).recordCount();
}

bool TFormularManagerForm::subKindHasName(int hgroup, int ugroup, const QString& name)
{
    TemplateQuery q(hgroup, ugroup);
    // A fresh read outside any transaction; BindTemplate checks the name again under its locks.
    return q.locate(QStringLiteral("template"), name);
}

void TFormularManagerForm::bind(const QString& name)
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    // From a template node the binding goes to its sub-kind, the node's parent. Callers have made
    // sure the current node carries data.
    if (IsTemplateNode(node))
        node = node->parent();
    const rNodeData d = *NodeData(node);
    int id = 0;
    int isStd = 0;
    // The snapshots of the new row are filled inside the transaction and stored into m_shown only
    // after it succeeds.
    Shown shown = shownColumns();
    const bool bound = RunWrite([&] {
        // A file archived or removed elsewhere since the list was read is not bound.
        if (!TemplateFileExists(TemplateFolder(), name))
            throw StaleRecord();
        id = BindTemplate(DataModul->ZConnection, AppConfig.LocationId, d.HGroup, d.UGroup, name, &isStd);
        // The new row as this transaction stored it, while its lock holds.
        shown.place.read(DataModul->ZConnection, id);
        shown.role.read(DataModul->ZConnection, id);
        keepBindingsWritten(name);
    });
    if (!bound) {
        // Tid -1 matches no template, so the sub-kind is selected after the rebuild.
        reloadAfterRefusal(-1, d.UGroup);
        return;
    }
    adoptWritten();
    // Public 0 and the default mark as BindTemplate stored them.
    QTreeWidgetItem* added = addNode(node, name, {0, id, d.HGroup, d.UGroup, name, 0, isStd});
    m_shown.insert(id, shown);
    node->setExpanded(true);
    TreeView1->setCurrentItem(added);
    removeUnused(name);
    updateArchiveButton();
}

// Stores a new binding of `name` in the sub-kind and returns the new row's id. The first binding
// in an empty sub-kind becomes its default; for example, with no rows std is 1, and with one row
// it is 0.
int BindTemplate(platform::Connection& connection, int locid, int hgroup, int ugroup, const QString& name, int* isStd)
{
    // The sub-kind as it is now: the first binding becomes its default, a name bound meanwhile
    // is not bound twice.
    LockSiteRow(connection, locid);
    const QStringList bound = lockSubKind(connection, locid, hgroup, ugroup);
    // A name the site's sub-kind already binds is refused with the in-use text rather than stored
    // twice.
    if (bound.contains(name))
        throw StaleRecord(inUseMessage(name));
    const int isDefault = bound.isEmpty() ? 1 : 0;
    platform::Query insert(&connection);
    insert.sql() << QStringLiteral("insert into templates") << QStringLiteral("(locid, hgroup, ugroup, template, public, std)")
                 << QStringLiteral("values") << QStringLiteral("(:locid, :hgroup, :ugroup, :template, :public, :std)");
    insert.setParam(QStringLiteral("locid"), locid);
    insert.setParam(QStringLiteral("hgroup"), hgroup);
    insert.setParam(QStringLiteral("ugroup"), ugroup);
    insert.setParam(QStringLiteral("template"), name);
    insert.setParam(QStringLiteral("public"), 0);
    insert.setParam(QStringLiteral("std"), isDefault);
    // The same name bound by another workstation at this moment.
    ExecUnique(insert, inUseMessage(name));
    // `isStd` may be null when the caller does not need the mark.
    if (isStd)
        *isStd = isDefault;
    return int(insert.lastInsertId());
}

void TFormularManagerForm::reloadAfterRefusal(int tid, int ugroup)
{
    // The list is refilled before the tree is built, since BuildTree removes the bound names from
    // it.
    FillUnusedList();
    BuildTree();
    updateArchiveButton();
    // Selects the template again if it still exists, otherwise its sub-kind. Button states are
    // refreshed explicitly, because the selection may not have changed.
    if (QTreeWidgetItem* node = tid > 0 ? TemplateNode(tid) : nullptr)
        TreeView1->setCurrentItem(node);
    else if (QTreeWidgetItem* subKind = SubKindNode(ugroup))
        TreeView1->setCurrentItem(subKind);
    TreeView1SelectionChanged();
}

// Binds a file chosen on disk to the selected sub-kind. The name is the file's complete base name,
// so only the last suffix is dropped.
void TFormularManagerForm::ToolButton_AddTemplateClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    const std::optional<rNodeData> d = NodeData(node);
    if (!d || d->HGroup <= 0 || d->UGroup <= 0)
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExtension = QStringLiteral("lrf");
    request.filter = rstemplatefiles.text() + QStringLiteral(" (*.lrf) |*.lrf");
    request.startFolder = TemplateFolder();
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;
    const QString name = QFileInfo(chosen.path).completeBaseName();
    if (!IsPlainTemplateName(name)) {
        platform::interaction().warning(rsinvalidtemplatename);
        return;
    }
    const QString target = TemplateFilePath(TemplateFolder(), name);
    // When the folder already has a file of that name, the chosen file is not copied and the
    // existing one is what gets bound.
    if (!QFileInfo::exists(target) && !platform::copyFile(chosen.path, target, true)) {
        platform::interaction().error(rsfilenotcopied.text().arg(chosen.path));
        return;
    }
    // A quick check before the transaction, so a name already bound gives the in-use message
    // without a write.
    if (subKindHasName(d->HGroup, d->UGroup, name)) {
        platform::interaction().warning(inUseMessage(name));
        return;
    }
    bind(name);
}

// Binds the unused name selected in the list to the sub-kind of the tree's selection; kind nodes
// and the root are rejected by their UGroup.
void TFormularManagerForm::ListBoxDblClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    const std::optional<rNodeData> d = NodeData(node);
    QListWidgetItem* entry = ListBox->currentItem();
    if (!d || d->UGroup <= 0 || !entry)
        return;
    const QString name = entry->text();
    if (!IsPlainTemplateName(name)) {
        platform::interaction().warning(rsinvalidtemplatename);
        return;
    }
    bind(name);
}

// Renames the selected template's file and its row, after the user enters a new name.
void TFormularManagerForm::ToolButton_EditTemplateClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!IsTemplateNode(node))
        return;
    const rNodeData d = *NodeData(node);
    const platform::InputResult input = platform::interaction().inputText(rsenternewfilename, rsyourinput, node->text(0));
    if (!input.accepted)
        return;
    QString name = input.text;
    // Everything from the first occurrence of the extension on is cut, so a name typed with its
    // extension is accepted.
    if (const qsizetype cut = name.indexOf(QLatin1String(TemplateExtension)); cut >= 0)
        name.truncate(cut);
    if (!IsPlainTemplateName(name)) {
        platform::interaction().warning(rsinvalidtemplatename);
        return;
    }
    const QString folder = TemplateFolder();
    // A name that already has a file is refused, so the rename never overwrites a file.
    if (QFileInfo::exists(TemplateFilePath(folder, name))) {
        platform::interaction().warning(rsfileexists);
        return;
    }
    const bool renamed = RunWrite([&] {
        // The row and every other row of the file, which keep the old name, as the tree showed them.
        lockShown(d.Tid, Compare::Place);
        lockBindingsUnchanged(d.Template);
        Statement update({QStringLiteral("update templates set"), QStringLiteral("template = :template"),
                          QStringLiteral("where id = :tid")});
        update.setParam(QStringLiteral("template"), name);
        update.setParam(QStringLiteral("tid"), d.Tid);
        ExecUnique(update, inUseMessage(name));
        keepShownWritten(d.Tid);
        // Both names change their bindings: the old one loses this row and the new one gains it.
        keepBindingsWritten(d.Template);
        keepBindingsWritten(name);
        // The file last: when it cannot be renamed, the row keeps its name too.
        if (!platform::moveFile(TemplateFilePath(folder, d.Template), TemplateFilePath(folder, name)))
            throw StaleRecord(rsrenamefailed);
    });
    if (!renamed) {
        reloadAfterRefusal(d.Tid, d.UGroup);
        return;
    }
    adoptWritten();
    // Other rows that named the old file now miss it.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        drawNode(*it);
    TreeView1SelectionChanged();
}

// Describes where a binding sits as "kind – sub-kind"; for another site the site's name comes
// first, read on each call. An unknown site id gives the numbered text instead.
QString TFormularManagerForm::bindingText(const TemplateBinding& binding) const
{
    QString kind;
    for (const KindCaption& k : KindCaptions)
        if (k.kind == binding.hgroup)
            kind = k.caption->text();
    const QString place = kind + QStringLiteral(" – ")
                          + (binding.ugroup - binding.hgroup == ReportKinds::List ? rslisten.text() : rsreports.text());
    if (binding.locid == AppConfig.LocationId)
        return place;
    Statement site({QStringLiteral("select standort from standorte"), QStringLiteral("where id = :locid")});
    site.setParam(QStringLiteral("locid"), binding.locid);
    site.open();
    const QString siteName =
        site.isEmpty() ? rssitenumber.text().arg(binding.locid) : site.fieldByName(QStringLiteral("standort")).asString();
    return siteName + QStringLiteral(": ") + place;
}

QString TFormularManagerForm::deleteQuestion(const rNodeData& d) const
{
    // The selected row is described as a binding of the current site, so no site name precedes it.
    const QString place = bindingText({d.Tid, AppConfig.LocationId, d.HGroup, d.UGroup});
    const QString file = d.Template + QLatin1String(TemplateExtension);
    QStringList lines{rsreallydeletetemplate.text().arg(d.Template, place)};
    if (d.Std == 1)
        lines << rsdeletetemplatedefault.text();
    if (d.Public == 1)
        lines << rsdeletetemplatepublic.text();
    const bool present = TemplateFileExists(TemplateFolder(), d.Template);
    lines << (present ? rsdeletetemplatefilestays : rsdeletetemplatefilemissing).text().arg(file);
    QStringList others;
    // Every other binding of the same file, in this site or another, is listed so the user sees
    // what keeps the file in use.
    for (const TemplateBinding& binding : m_bindings.value(d.Template))
        if (binding.id != d.Tid)
            others << bindingText(binding);
    if (others.isEmpty())
        lines << rsdeletetemplatenootherbinding.text();
    else
        lines << rsdeletetemplateotherbindings.text().arg(QString::number(others.size()), others.join(QStringLiteral("; ")));
    return lines.join(u'\n');
}

// Removes only the row after a confirmation; the file stays in the folder, as the question states.
void TFormularManagerForm::ToolButton_DelTemplateClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!IsTemplateNode(node))
        return;
    const rNodeData d = *NodeData(node);
    if (!platform::interaction().confirm(deleteQuestion(d)))
        return;
    const bool removed = RunWrite([&] {
        // What the question named: the row with its role, and where else its file is bound.
        lockShown(d.Tid, Compare::Role);
        lockBindingsUnchanged(d.Template);
        Statement remove({QStringLiteral("delete from templates"), QStringLiteral("where"), QStringLiteral("id = :tid")});
        remove.setParam(QStringLiteral("tid"), d.Tid);
        remove.execSql();
        keepBindingsWritten(d.Template);
    });
    if (!removed) {
        reloadAfterRefusal(d.Tid, d.UGroup);
        return;
    }
    adoptWritten();
    m_shown.remove(d.Tid);
    QTreeWidgetItem* parent = node->parent();
    delete node;
    TreeView1->setCurrentItem(parent);
    // The file goes back to the list only when no site binds it any longer and it is not already
    // listed.
    if (ListBox->findItems(d.Template, Qt::MatchExactly).isEmpty() && m_bindings.value(d.Template).isEmpty())
        ListBox->addItem(d.Template);
    updateArchiveButton();
}

// Makes the selected template its sub-kind's only default. For example, with the tree showing
// default 7 and template 12 chosen, rows 7 and 12 are written, and only if the locked defaults are
// still [7].
void TFormularManagerForm::ToolButton_SetStarClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!IsTemplateNode(node))
        return;
    const rNodeData d = *NodeData(node);
    // The sub-kind's default as the tree shows it: one made the default meanwhile, this template
    // or another, is not marked again or overridden unseen.
    QList<int> shownDefaults;
    for (int i = 0; i < node->parent()->childCount(); ++i)
        if (const std::optional<rNodeData> s = NodeData(node->parent()->child(i)); s && s->Std == 1)
            shownDefaults.append(s->Tid);
    std::sort(shownDefaults.begin(), shownDefaults.end());
    // The rows whose `std` the command changes; the others keep what the tree shows of them and
    // what their next command compares with.
    QList<int> written = shownDefaults;
    // Every shown default is written, including the chosen one when it is a default already, and
    // the chosen one in any case.
    if (!written.contains(d.Tid))
        written.append(d.Tid);
    const bool marked = RunWrite([&] {
        QList<int> defaults;
        lockSubKind(DataModul->ZConnection, AppConfig.LocationId, d.HGroup, d.UGroup, &defaults);
        if (defaults != shownDefaults)
            throw StaleRecord();
        // Published meanwhile, the new default would also become the mails' template. The old
        // default is drawn again as written, so it need only be where the tree shows it.
        for (int tid : std::as_const(written))
            lockShown(tid, tid == d.Tid ? Compare::Role : Compare::Place);
        Statement clear({QStringLiteral("update templates set"), QStringLiteral("std = 0"),
                         QStringLiteral("where locid = :locid and ugroup = :ugroup")});
        clear.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        clear.setParam(QStringLiteral("ugroup"), d.UGroup);
        clear.execSql();
        Statement set({QStringLiteral("update templates set"), QStringLiteral("std = 1"), QStringLiteral("where id = :tid")});
        set.setParam(QStringLiteral("tid"), d.Tid);
        set.execSql();
        for (int tid : std::as_const(written))
            keepShownWritten(tid);
    });
    if (!marked) {
        reloadAfterRefusal(d.Tid, d.UGroup);
        return;
    }
    adoptWritten();
    TreeView1SelectionChanged();
}

void TFormularManagerForm::ToolButton_SetPublicClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!IsTemplateNode(node))
        return;
    const rNodeData d = *NodeData(node);
    // Any value other than 0 is treated as public and switched to 0.
    const int value = d.Public == 0 ? 1 : 0;
    const bool switched = RunWrite([&] {
        // The button switches what the tree showed; the default's publication decides the mails'
        // template.
        lockShown(d.Tid, Compare::Role);
        Statement update({QStringLiteral("update templates set"), QStringLiteral("public = :public"),
                          QStringLiteral("where id = :tid")});
        update.setParam(QStringLiteral("public"), value);
        update.setParam(QStringLiteral("tid"), d.Tid);
        update.execSql();
        keepShownWritten(d.Tid);
    });
    if (!switched) {
        reloadAfterRefusal(d.Tid, d.UGroup);
        return;
    }
    adoptWritten();
    TreeView1SelectionChanged();
}

void TFormularManagerForm::TreeView1DblClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    // Only a leaf template node whose file exists is opened.
    if (!IsTemplateNode(node) || node->childCount() > 0)
        return;
    const QString folder = TemplateFolder();
    const QString path = TemplateFilePath(folder, NodeData(node)->Template);
    if (!TemplateFileExists(folder, NodeData(node)->Template))
        return;
    platform::report::ReportEngine& engine = DruckenDialog().frReport;
    // A file the report engine cannot load is left without a message.
    if (!engine.loadFromFile(path))
        return;
    // The designer is pointed at the template folder before it opens.
    engine.setDesignerFolder(folder);
    engine.design(this);
}

// Moves into a zip archive the listed files that no site binds at this moment, then deletes them
// from the folder.
void TFormularManagerForm::ToolButton_ZipClick()
{
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    const QString folder = TemplateFolder();
    const QStringList unused = UnusedNames();
    QList<platform::zip::Source> sources;
    for (const QString& file : platform::listFiles(folder, QStringLiteral("*") + QLatin1String(TemplateExtension))) {
        const QString name = file.chopped(int(qstrlen(TemplateExtension)));
        // A file bound by a site since the list was filled stays.
        if (unused.contains(name) && !boundBySomeSite(name))
            sources.append({folder + file, file});
    }
    if (sources.isEmpty())
        return;
    platform::forceDirectories(archiveFolder());
    // The name carries the local time as year.month.day-hour.minute.second, so each run writes a
    // new archive.
    const QString archive = archiveFolder() + QStringLiteral("NotUsed_Templates_")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss")) + QStringLiteral(".zip");
    QString error;
    if (!platform::zip::writeFiles(archive, sources, &error)) {
        platform::interaction().error(error);
        return;
    }
    // Files are deleted only after the archive was written; the ones that could not be deleted are
    // named in one message.
    QStringList kept;
    for (const platform::zip::Source& source : sources)
        if (!platform::deleteFile(source.filePath))
            kept << source.entryName;
    // The list is emptied even when some files could not be deleted and remain in the folder.
    ListBox->clear();
    updateArchiveButton();
    if (!kept.isEmpty())
        platform::interaction().error(rsfilesnotdeleted.text().arg(kept.join(QStringLiteral(", "))));
}

namespace documents {

void ShowFormularManager()
{
    // The right is checked before the dialog is fetched or created.
    if (!RequireRight(&TUser::rfrmdsgn))
        return;
    platform::interaction().execDialog(FormularManagerDialog());
}

}  // namespace documents
