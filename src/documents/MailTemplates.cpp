/*
 * A dialog that shows the site's mail templates as a tree grouped by mail code, previews the
 * selected template's subject and body, and lets users with the mail template right add, edit,
 * delete, mark as default and publish templates. A single query, ZQuery_MailTemplates, opened by
 * OpenPreview, feeds both BuildTree and showPreview. Each write runs in RunWrite: it locks the
 * rows with "for update", compares them with what the tree showed and throws StaleRecord when they
 * differ. When RunWrite returns false, reloadAfterRefusal reads everything again. After a
 * successful write, readAgain rebuilds the tree and keeps the expanded groups and the selection.
 */
#include "documents/MailTemplates.h"

#include "documents/EditMailTemplate.h"
#include "documents/MailTemplates_resstrings.h"
#include "documents/uMainMailSystem.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/RecordSnapshot.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/text/Cp1252.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using platform::named;

// Expands the mail templates string list with KARVEX_RS_POINTER, giving one pointer per declared
// string in the list's order.
std::vector<const platform::ResourceString*> mailtemplates_ResourceStrings()
{
    return {KARVEX_MAILTEMPLATES_STRINGS(KARVEX_RS_POINTER)};
}

// The dialog's single instance. The constructor sets it, and the destructor clears it only while
// it still points to that instance.
TMailTemplatesForm* MailTemplatesForm = nullptr;

// Returns two empty texts when the mail system is inactive or when Archiv is neither 0 nor 1.
// Archiv 0 gives only the "deactivated" option text. Archiv 1 gives the "activated" option plus a
// retention line. For example, Dauer 30 yields "<archive>: 30 <days> <bis> <weekday, date 30 days
// before today>". Dauer 1 uses the singular word, and Dauer 0 or below yields the unlimited text.
ArchiveLabels MailArchiveLabels(const TMailSystem& settings, const QDate& today)
{
    if (!settings.Active)
        return {};
    const QString archive = rsarchivierung.text();
    if (settings.Archiv == 0)
        return {archive + QStringLiteral(": ") + rsdeaktiviert.text(), QString()};
    if (settings.Archiv != 1)
        return {};
    ArchiveLabels labels{archive + QStringLiteral(": ") + rsaktiviert.text(), QString()};
    if (settings.Dauer > 0) {
        const QDate until = today.addDays(-settings.Dauer);
        labels.retention = archive + QStringLiteral(": ") + QString::number(settings.Dauer) + u' '
                           + (settings.Dauer == 1 ? rstag.text() : rstage.text()) + u' ' + rsbis.text() + u' '
                           + QLocale().toString(until, QStringLiteral("dddd, dd.MM.yyyy"));
    } else {
        // Unlike the other lines, this one joins with a space instead of ": ".
        labels.retention = archive + u' ' + rsunbegrenzt.text();
    }
    return labels;
}

// Builds the widgets and connections only. Captions, tooltips and data come in FormShow on each
// show. The query's key field mtid is the alias that the preview read gives to mt.id.
TMailTemplatesForm::TMailTemplatesForm(QWidget* parent) : QDialog(parent), ZQuery_MailTemplates(&DataModul->ZConnection)
{
    setObjectName(QStringLiteral("MailTemplatesForm"));
    MailTemplatesForm = this;
    resize(860, 560);
    ZQuery_MailTemplates.setKeyField(QStringLiteral("mtid"));
    auto* toolBar = named(new QToolBar(this), "ToolBar_MailTemplates");
    // Creates a named tool button with a standard icon, stores it in the member passed by
    // reference and appends it to the toolbar. The order of the calls below is therefore the
    // toolbar's order.
    auto button = [this, toolBar](QToolButton*& b, const char* name, QStyle::StandardPixmap icon) {
        b = named(new QToolButton(toolBar), name);
        b->setIcon(platform::standardIcon(icon));
        toolBar->addWidget(b);
    };
    button(ToolButton_AddTemplate, "ToolButton_AddTemplate", QStyle::SP_FileDialogNewFolder);
    button(ToolButton_EditTemplate, "ToolButton_EditTemplate", QStyle::SP_FileDialogDetailedView);
    button(ToolButton_DelTemplate, "ToolButton_DelTemplate", QStyle::SP_TrashIcon);
    button(ToolButton_SetStar, "ToolButton_SetStar", QStyle::SP_DialogApplyButton);
    button(ToolButton_SetPublic, "ToolButton_SetPublic", QStyle::SP_DialogYesButton);
    button(ToolButton_Expand, "ToolButton_Expand", QStyle::SP_ArrowDown);
    button(ToolButton_Collapse, "ToolButton_Collapse", QStyle::SP_ArrowUp);

    Label_MailSystem = named(new QLabel(this), "Label_MailSystem");
    Label_ArchivOption = named(new QLabel(this), "Label_ArchivOption");
    Label_ArchivDauer = named(new QLabel(this), "Label_ArchivDauer");
    auto* labels = new QHBoxLayout;
    for (QLabel* l : {Label_MailSystem, Label_ArchivOption, Label_ArchivDauer})
        labels->addWidget(l);
    labels->addStretch(1);

    Panel_Tree = named(new QWidget(this), "Panel_Tree");
    TreeView = named(new QTreeWidget(Panel_Tree), "TreeView");
    TreeView->setHeaderHidden(true);
    auto* treeLayout = new QVBoxLayout(Panel_Tree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(TreeView);
    GroupBox_Preview = named(new QGroupBox(this), "GroupBox_Preview");
    Label_MailSubject = named(new QLabel(GroupBox_Preview), "Label_MailSubject");
    // Plain text, so a subject is shown literally even when it contains markup characters.
    Label_MailSubject->setTextFormat(Qt::PlainText);
    QFont bold = Label_MailSubject->font();
    bold.setBold(true);
    Label_MailSubject->setFont(bold);
    Memo_Preview = named(new QPlainTextEdit(GroupBox_Preview), "Memo_Preview");
    Memo_Preview->setReadOnly(true);
    Label_LastUpdate = named(new QLabel(GroupBox_Preview), "Label_LastUpdate");
    Label_LastUpdate->setTextFormat(Qt::PlainText);
    auto* preview = new QVBoxLayout(GroupBox_Preview);
    preview->addWidget(Label_MailSubject);
    preview->addWidget(Memo_Preview, 1);
    preview->addWidget(Label_LastUpdate);
    // FormShow looks this name up with findChild to restore the saved tree width.
    auto* split = named(new QSplitter(Qt::Horizontal, this), "Splitter_MailTemplates");
    split->addWidget(Panel_Tree);
    split->addWidget(GroupBox_Preview);
    split->setStretchFactor(1, 1);
    // The starting width of the tree pane. FormShow replaces it with the width saved for GridId
    // when one exists.
    Panel_Tree->resize(260, Panel_Tree->height());

    BitBtn_Close = named(new QPushButton(this), "BitBtn_Close");
    // Keeps the close button from becoming the dialog's default button when it takes focus.
    BitBtn_Close->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(labels);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(ToolButton_AddTemplate, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_AddTemplateClick));
    connect(ToolButton_EditTemplate, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_EditTemplateClick));
    connect(ToolButton_DelTemplate, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_DelTemplateClick));
    connect(ToolButton_SetStar, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_SetStarClick));
    connect(ToolButton_SetPublic, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_SetPublicClick));
    connect(ToolButton_Expand, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_ExpandClick));
    connect(ToolButton_Collapse, &QToolButton::clicked, this, guarded(this, &TMailTemplatesForm::ToolButton_CollapseClick));
    connect(TreeView, &QTreeWidget::currentItemChanged, this, guarded(this, &TMailTemplatesForm::TreeViewChange));
    // Only leaves that carry a template id open the editor. The root and the group nodes (Tid -1)
    // ignore a double click.
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0 && nodeData(item).Tid > 0)
            RunGuarded([this] { ToolButton_EditTemplateClick(); });
    });
    // Closing goes through reject and so through done(), which clears the tree and saves the pane
    // width.
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::reject);
}

TMailTemplatesForm::~TMailTemplatesForm()
{
    // Clears the global only when it still names this instance, so a newer instance registered
    // since is kept.
    if (MailTemplatesForm == this)
        MailTemplatesForm = nullptr;
}

TMailTemplatesForm& MailTemplatesDialog()
{
    return OnFirstUse(MailTemplatesForm);
}

void ShowMailTemplates()
{
    // The dialog opens only when RequireRight passes for rmailtempl, and each write handler checks
    // the right again.
    if (RequireRight(&TUser::rmailtempl))
        platform::interaction().execDialog(MailTemplatesDialog());
}

namespace {

// The columns the write handlers compare against the tree.
struct MailTemplateRow {
    int hgroup;
    int isPublic;
};

// Inside a write: the site's mail template read under its lock; refuses when it is gone.
MailTemplateRow lockMailTemplate(int id)
{
    // Reads the row by id, limited to the site's locid, with "for update", so the row stays locked
    // until the surrounding transaction ends. A row of another site counts as gone. The std column
    // is read but not returned.
    platform::Query row(&DataModul->ZConnection);
    row.sql() << QStringLiteral("select id, hgroup, std, public from mailtemplates")
              << QStringLiteral("where id = :mtid and locid = :locid for update");
    row.setParam(QStringLiteral("mtid"), id);
    row.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    row.open();
    if (row.isEmpty())
        throw StaleRecord();
    return {row.fieldByName(QStringLiteral("hgroup")).asInteger(), row.fieldByName(QStringLiteral("public")).asInteger()};
}

}  // namespace

void TMailTemplatesForm::reloadAfterRefusal()
{
    // With no current item, nodeData gives Tid -1 and HGroup -1, so readAgain then selects
    // nothing.
    const rNodeData d = nodeData(TreeView->currentItem());
    readAgain(d.Tid, d.HGroup);
}

// Records the expanded groups by HGroup, because the items themselves are destroyed by the
// rebuild. It then reads, rebuilds, expands those groups again and selects the template tid, or
// else the group hgroup. For example, readAgain(-1, 1100) selects the group node whose HGroup is
// 1100.
void TMailTemplatesForm::readAgain(int tid, int hgroup)
{
    QList<int> expanded;
    for (int i = 0; m_root && i < m_root->childCount(); ++i)
        if (m_root->child(i)->isExpanded())
            expanded.append(nodeData(m_root->child(i)).HGroup);
    // Must come before BuildTree, which walks this query's rows.
    OpenPreview();
    BuildTree();
    QTreeWidgetItem* selected = nullptr;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it) {
        const rNodeData d = nodeData(*it);
        if (d.Tid < 0 && expanded.contains(d.HGroup))
            (*it)->setExpanded(true);
        // A template match replaces an earlier group match. A group node is taken only while
        // nothing is selected yet, and groups come before their children in this walk.
        if (tid > 0 && d.Tid == tid)
            selected = *it;
        else if (!selected && d.Tid < 0 && d.HGroup > 0 && d.HGroup == hgroup)
            selected = *it;
    }
    // Blocked so that selecting does not fire TreeViewChange halfway through; it is called exactly
    // once at the end instead.
    const bool blocked = TreeView->blockSignals(true);
    TreeView->setCurrentItem(selected);
    // A selected template's group is opened so that the selection is visible.
    if (selected && nodeData(selected).Tid > 0)
        selected->parent()->setExpanded(true);
    TreeView->blockSignals(blocked);
    TreeViewChange();
}

rNodeData TMailTemplatesForm::nodeData(const QTreeWidgetItem* item)
{
    // An item without stored data, such as the root, also yields the default values (Tid -1),
    // because value<>() of an empty variant is default-constructed.
    return item ? item->data(0, Qt::UserRole).value<rNodeData>() : rNodeData{};
}

void TMailTemplatesForm::setNodeData(QTreeWidgetItem* item, const rNodeData& data)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(data));
    paintNode(item);
}

// Styles only template nodes. A default that is public is bold blue, a default that is not public
// is red, and a non-public non-default is italic in the Dark colour. A public non-default keeps
// the default font with an empty brush. Each colour is passed through readableOn against the Base
// colour.
void TMailTemplatesForm::paintNode(QTreeWidgetItem* item)
{
    const rNodeData d = nodeData(item);
    QFont font = TreeView->font();
    QBrush color;
    if (d.Tid > 0) {
        if (d.Std == 1 && d.Public == 1) {
            color = QColor(Qt::blue);
            font.setBold(true);
        } else if (d.Std == 1) {
            color = QColor(Qt::red);
        } else if (d.Public != 1) {
            color = TreeView->palette().color(QPalette::Dark);
            font.setItalic(true);
        }
    }
    item->setFont(0, font);
    item->setForeground(0, platform::readableOn(color, TreeView->palette().color(QPalette::Base)));
}

void TMailTemplatesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, so the captions, header labels and tree are fresh each time the dialog
    // opens.
    RunGuarded([this] { FormShow(); });
}

void TMailTemplatesForm::FormShow()
{
    platform::Query& sets = DataModul->ZQuery_UserSets;
    // The width comes from the user-set row of GridId (column idx), and only a positive width is
    // used. The second pane gets the rest, but at least 200. For example, 260 in an 860-wide
    // splitter gives {260, 600}, and 800 gives {800, 200}.
    if (sets.active()) {
        DataModul->Open_UserSets();
        if (sets.locate(QStringLiteral("dbg"), GridId)) {
            const int width = sets.fieldByName(QStringLiteral("idx")).asInteger();
            if (width > 0)
                if (auto* split = findChild<QSplitter*>(QStringLiteral("Splitter_MailTemplates")))
                    split->setSizes({width, qMax(200, split->width() - width)});
        }
    }
    setWindowTitle(rsfmailtemplates);
    ToolButton_AddTemplate->setToolTip(rsaddtemplate);
    ToolButton_EditTemplate->setToolTip(rsedittemplate);
    ToolButton_DelTemplate->setToolTip(rsdeltemplate);
    ToolButton_SetStar->setToolTip(rssetstd);
    ToolButton_SetPublic->setToolTip(rspublication);
    ToolButton_Expand->setToolTip(rsexpand);
    ToolButton_Collapse->setToolTip(rscollapse);
    BitBtn_Close->setText(rsclose);
    // Every button except Expand and Collapse starts disabled. TreeViewChange enables them
    // according to the selection.
    for (QToolButton* b : {ToolButton_AddTemplate, ToolButton_EditTemplate, ToolButton_DelTemplate, ToolButton_SetStar,
                           ToolButton_SetPublic})
        b->setEnabled(false);

    // Green when the mail system is active, otherwise the disabled text colour.
    platform::setTextColor(Label_MailSystem,
                           MailSettings.Active ? QColor(0, 128, 0) : palette().color(QPalette::Disabled, QPalette::WindowText));
    Label_MailSystem->setText(rsmailsystem.text() + u' ' + (MailSettings.Active ? rsaktiviert : rsdeaktiviert).text());
    const ArchiveLabels archive = MailArchiveLabels(MailSettings, QDate::currentDate());
    Label_ArchivOption->setText(archive.option);
    Label_ArchivDauer->setText(archive.retention);

    // Passing no template and no group selects nothing, so TreeViewChange leaves the buttons
    // disabled.
    readAgain(-1, -1);
}

void TMailTemplatesForm::BuildTree()
{
    // Signals stay blocked while clearing and adding, so TreeViewChange does not run on half-built
    // trees or on deleted items.
    const bool blocked = TreeView->blockSignals(true);
    TreeView->clear();
    m_root = new QTreeWidgetItem(TreeView, {rsalleformulare.text()});
    struct Group {
        int code;
        QString caption;
    };
    QList<Group> groups{{MailCodes::Inbox, rsinbox.text()}, {MailCodes::Kontrolle, rskontrollen.text()},
                        {MailCodes::StatusReport, rsmeldungen.text()}};
    // Groups are sorted by their translated caption. A group node's Index is its position after
    // sorting.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.caption < b.caption; });
    int index = 0;
    // The templates of the preview's read, which holds each code's rows in the tree's order.
    platform::Query& rows = ZQuery_MailTemplates;
    for (const Group& g : groups) {
        auto* node = new QTreeWidgetItem(m_root, {g.caption});
        setNodeData(node, {index++, -1, g.code, -1, QString(), -1, -1});
        // Scans all rows for each group and keeps the query's order within a group, which is
        // defaults first, then by name. Rows whose hgroup matches none of the three codes get no
        // node. The scan moves the query's cursor, so readers must locate a row before using it.
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(QStringLiteral("hgroup")).asInteger() == g.code)
                addTemplateNode(node, rows.fieldByName(QStringLiteral("mtid")).asInteger(),
                                rows.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                rows.fieldByName(QStringLiteral("std")).asInteger(),
                                rows.fieldByName(QStringLiteral("public")).asInteger());
    }
    m_root->setExpanded(true);
    TreeView->blockSignals(blocked);
}

QTreeWidgetItem* TMailTemplatesForm::addTemplateNode(QTreeWidgetItem* group, int id, const QString& name, int std,
                                                     int isPublic)
{
    auto* node = new QTreeWidgetItem(group, {name});
    // Index is the node's position among its siblings, counted after insertion. HGroup is
    // inherited from the group, and Template holds the name used by TreeViewChange and the delete
    // question.
    setNodeData(node, {group->childCount() - 1, id, nodeData(group).HGroup, -1, name, isPublic, std});
    return node;
}

void TMailTemplatesForm::OpenPreview()
{
    platform::Query& q = ZQuery_MailTemplates;
    q.close();
    q.sql().clear();
    // ConfigMail picks one site address column by the template's hgroup and is empty for any other
    // code. Mitarbeiter is the login when the last name is empty, else the full name. The left
    // joins keep templates whose user or site row is missing. The ordering matches the tree's
    // order within each group.
    q.sql() << QStringLiteral("select") << QStringLiteral("mt.id as mtid, mt.hgroup, mt.bezeichnung, mt.std, mt.public,")
            << QStringLiteral("mt.subject, mt.body,")
            << QStringLiteral("case mt.hgroup") << QStringLiteral("when 1000 then s.inbox_mailaddr")
            << QStringLiteral("when 1100 then s.kontroll_mailaddr") << QStringLiteral("when 1500 then s.email")
            << QStringLiteral("else '' end as ConfigMail,")
            << QStringLiteral("mt.last_update, mt.last_user,")
            << QStringLiteral("case when u.nachname = '' then u.login else concat(u.vorname, ' ', u.nachname) end as Mitarbeiter")
            << QStringLiteral("from mailtemplates mt") << QStringLiteral("left join users u on (mt.last_user = u.id)")
            << QStringLiteral("left join standorte s on (mt.locid = s.id)") << QStringLiteral("where mt.locid = :locid")
            << QStringLiteral("order by mt.hgroup, mt.std DESC, mt.bezeichnung");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
}

void TMailTemplatesForm::clearPreview()
{
    // Only the bare preview caption remains, without a recipient, until showPreview runs.
    GroupBox_Preview->setTitle(rsvorschau);
    Label_MailSubject->clear();
    Memo_Preview->clear();
    Label_LastUpdate->clear();
}

void TMailTemplatesForm::showPreview()
{
    // Reads the query's current row, so the caller must have located the template first, as
    // TreeViewChange does.
    const platform::Query& q = ZQuery_MailTemplates;
    // "to" only with an address to name.
    const QString recipient = q.fieldByName(QStringLiteral("ConfigMail")).asString();
    GroupBox_Preview->setTitle(rsemail.text() + u' ' + rsvorschau.text()
                               + (recipient.isEmpty() ? QString() : u' ' + rsan.text() + u' ' + recipient));
    // Subject and body are stored as bytes and decoded as Windows-1252.
    Label_MailSubject->setText(platform::fromCp1252(q.fieldByName(QStringLiteral("subject")).asBytes()));
    Memo_Preview->setPlainText(platform::fromCp1252(q.fieldByName(QStringLiteral("body")).asBytes()));
    const QString editor = q.fieldByName(QStringLiteral("Mitarbeiter")).asString();  // empty for a user gone since
    Label_LastUpdate->setText(rsaktualisiert.text() + QStringLiteral(": ")
                              + q.fieldByName(QStringLiteral("last_update")).asDateTime().toString(QStringLiteral("dd.MM.yyyy - hh:mm"))
                              + (editor.isEmpty() ? QString() : QStringLiteral("   (") + editor + u')'));
}

void TMailTemplatesForm::setPublicButton(int isPublic)
{
    // Public 0 offers to publish, and 1 offers to withdraw, with the "no" icon. Any other value,
    // such as -1 when nothing is selected, shows the neutral hint with the "yes" icon.
    const QString hint = isPublic == 0 ? rssetpublic.text() : isPublic == 1 ? rssetnotpublic.text() : rspublication.text();
    ToolButton_SetPublic->setToolTip(hint);
    ToolButton_SetPublic->setIcon(platform::standardIcon(isPublic == 1 ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton));
}

void TMailTemplatesForm::TreeViewChange()
{
    QTreeWidgetItem* item = TreeView->currentItem();
    // Starts from everything disabled and empty, so a selection that leaves the root or a template
    // never keeps stale buttons or an old preview.
    for (QToolButton* b : {ToolButton_AddTemplate, ToolButton_EditTemplate, ToolButton_DelTemplate, ToolButton_SetStar,
                           ToolButton_SetPublic})
        b->setEnabled(false);
    setPublicButton(-1);
    clearPreview();
    if (!item || item == m_root)
        return;
    const rNodeData d = nodeData(item);
    // Adding works on any group or template node, because the target group is found from either.
    ToolButton_AddTemplate->setEnabled(d.HGroup > 0);
    // A template node with an empty name, or one whose row the current read no longer has, gets no
    // preview and no actions.
    if (d.Tid > 0 && !d.Template.isEmpty() && ZQuery_MailTemplates.locate(QStringLiteral("mtid"), d.Tid)) {
        showPreview();
        ToolButton_EditTemplate->setEnabled(true);
        ToolButton_DelTemplate->setEnabled(true);
        // Marking the default is offered only for a template that is not already the default.
        ToolButton_SetStar->setEnabled(d.Std != 1);
        ToolButton_SetPublic->setEnabled(true);
        setPublicButton(d.Public);
    }
}

void TMailTemplatesForm::ToolButton_AddTemplateClick()
{
    if (!RequireRight(&TUser::rmailtempl))
        return;
    QTreeWidgetItem* item = TreeView->currentItem();
    if (!item || item == m_root)
        return;
    // For a template node the new template goes to its group. MailTemplateEditID -1 is set before
    // the editor runs.
    QTreeWidgetItem* group = nodeData(item).Tid > 0 ? item->parent() : item;
    MailTemplateEditID = -1;
    MailTemplateGroup = nodeData(group).HGroup;
    if (editTemplate())
        readAgain(MailTemplateEditID, MailTemplateGroup);
}

bool TMailTemplatesForm::editTemplate()
{
    TEditMailTemplateForm& editor = EditMailTemplateDialog();
    // True only when the editor reports ResultSaved. Cancelling changes nothing in the tree.
    if (platform::interaction().execDialog(editor) == TEditMailTemplateForm::ResultSaved)
        return true;
    // The editor found the templates changed elsewhere: the tree shows them as they are now.
    if (editor.refusedSinceShown())
        reloadAfterRefusal();
    return false;
}

void TMailTemplatesForm::ToolButton_EditTemplateClick()
{
    if (!RequireRight(&TUser::rmailtempl))
        return;
    QTreeWidgetItem* item = TreeView->currentItem();
    const rNodeData d = nodeData(item);
    if (!item || d.Tid <= 0)
        return;
    MailTemplateEditID = d.Tid;
    MailTemplateGroup = d.HGroup;
    if (editTemplate())
        readAgain(d.Tid, d.HGroup);
}

void TMailTemplatesForm::ToolButton_DelTemplateClick()
{
    if (!RequireRight(&TUser::rmailtempl))
        return;
    QTreeWidgetItem* item = TreeView->currentItem();
    const rNodeData d = nodeData(item);
    // Asks first with the template's name. A cancelled question returns before anything is read or
    // locked.
    if (!item || d.Tid <= 0 || !platform::interaction().confirm(rsreallydelete.text().arg(d.Template)))
        return;
    // The template as the window shows it: one changed meanwhile (made the default, renamed,
    // rewritten) is not deleted unseen. The tree and the preview are drawn from the same read.
    RecordSnapshot shown(QStringLiteral("mailtemplates"), {QStringLiteral("bezeichnung"), QStringLiteral("std"),
                                                           QStringLiteral("public"), QStringLiteral("subject"),
                                                           QStringLiteral("body")});
    // listed is false when the current read no longer has the row. The write is then refused, but
    // only after the lock, so the tree is still reloaded.
    const bool listed = ZQuery_MailTemplates.locate(QStringLiteral("mtid"), d.Tid);
    if (listed)
        shown.take(ZQuery_MailTemplates, d.Tid);
    const bool removed = RunWrite([&] {
        // Locking before the comparison makes lockUnchanged compare against a row that cannot
        // change until the delete is done.
        lockMailTemplate(d.Tid);
        if (!listed)
            throw StaleRecord();
        shown.lockUnchanged();
        platform::Query remove(&DataModul->ZConnection);
        remove.sql() << QStringLiteral("delete from mailtemplates") << QStringLiteral("where") << QStringLiteral("id = :mtid");
        remove.setParam(QStringLiteral("mtid"), d.Tid);
        remove.execSql();
    });
    if (!removed)
        return reloadAfterRefusal();
    // After a delete, the template's group is selected.
    readAgain(-1, d.HGroup);
}

void TMailTemplatesForm::ToolButton_SetStarClick()
{
    if (!RequireRight(&TUser::rmailtempl))
        return;
    QTreeWidgetItem* item = TreeView->currentItem();
    const rNodeData d = nodeData(item);
    if (!item || d.Tid <= 0 || !ZQuery_MailTemplates.locate(QStringLiteral("mtid"), d.Tid))
        return;
    // The code is taken from the query row, not from the tree node, and the write below refuses
    // when the locked row has moved to another code.
    const int group = ZQuery_MailTemplates.fieldByName(QStringLiteral("hgroup")).asInteger();
    // The code's default as the tree shows it: one made the default meanwhile, this template or
    // another, is not marked again or overridden unseen.
    QList<int> shownDefaults;
    for (int i = 0; i < item->parent()->childCount(); ++i)
        if (const rNodeData c = nodeData(item->parent()->child(i)); c.Std == 1)
            shownDefaults.append(c.Tid);
    // Both default lists are sorted, so only the set of ids is compared. For example, the tree
    // shows {7} while another workstation has made 9 the default: the database gives {9} and the
    // write is refused.
    std::sort(shownDefaults.begin(), shownDefaults.end());
    const bool marked = RunWrite([&] {
        // All rows of the site and code are locked first, so no other default can appear between
        // the check and the two updates.
        platform::Query rows(&DataModul->ZConnection);
        rows.sql() << QStringLiteral("select id, std from mailtemplates where locid = :locid and hgroup = :hgroup for update");
        rows.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        rows.setParam(QStringLiteral("hgroup"), group);
        rows.open();
        if (lockMailTemplate(d.Tid).hgroup != group)
            throw StaleRecord();
        QList<int> defaults;
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(QStringLiteral("std")).asInteger() == 1)
                defaults.append(rows.fieldByName(QStringLiteral("id")).asInteger());
        std::sort(defaults.begin(), defaults.end());
        if (defaults != shownDefaults)
            throw StaleRecord();
        // Clears every default of the code before setting this one, so the code ends with exactly
        // one default.
        platform::Query clear(&DataModul->ZConnection);
        clear.sql() << QStringLiteral("update mailtemplates set") << QStringLiteral("std = 0")
                    << QStringLiteral("where locid = :locid and hgroup = :hgroup");
        clear.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        clear.setParam(QStringLiteral("hgroup"), group);
        clear.execSql();
        platform::Query set(&DataModul->ZConnection);
        set.sql() << QStringLiteral("update mailtemplates set") << QStringLiteral("std = 1") << QStringLiteral("where id = :mtid");
        set.setParam(QStringLiteral("mtid"), d.Tid);
        set.execSql();
    });
    if (!marked)
        return reloadAfterRefusal();
    readAgain(d.Tid, d.HGroup);
}

void TMailTemplatesForm::ToolButton_SetPublicClick()
{
    if (!RequireRight(&TUser::rmailtempl))
        return;
    QTreeWidgetItem* item = TreeView->currentItem();
    const rNodeData d = nodeData(item);
    // Only a stored 0 or 1 can be switched. Any other value leaves the click without effect.
    if (!item || d.Tid <= 0 || (d.Public != 0 && d.Public != 1))
        return;
    // For example, a tree showing 0 writes 1.
    const int isPublic = d.Public == 0 ? 1 : 0;
    const bool switched = RunWrite([&] {
        // The button switches what the tree shows.
        if (lockMailTemplate(d.Tid).isPublic != d.Public)
            throw StaleRecord();
        platform::Query update(&DataModul->ZConnection);
        update.sql() << QStringLiteral("update mailtemplates set") << QStringLiteral("public = :public")
                     << QStringLiteral("where id = :mtid");
        update.setParam(QStringLiteral("public"), isPublic);
        update.setParam(QStringLiteral("mtid"), d.Tid);
        update.execSql();
    });
    if (!switched)
        return reloadAfterRefusal();
    readAgain(d.Tid, d.HGroup);
}

void TMailTemplatesForm::ToolButton_ExpandClick()
{
    // Selects the root before expanding everything.
    TreeView->setCurrentItem(m_root);
    TreeView->expandAll();
}

void TMailTemplatesForm::ToolButton_CollapseClick()
{
    // Collapses only the current node. Its children keep their own expanded state.
    if (QTreeWidgetItem* item = TreeView->currentItem())
        item->setExpanded(false);
}

void TMailTemplatesForm::done(int result)
{
    // Clearing with signals blocked avoids TreeViewChange on items being destroyed. m_root is
    // nulled because its item is gone, and readAgain checks it before walking the groups.
    const bool blocked = TreeView->blockSignals(true);
    TreeView->clear();
    m_root = nullptr;
    TreeView->blockSignals(blocked);
    // The counterpart of FormShow's restore: the tree pane's width is saved under GridId.
    RunGuarded([this] { SaveUserSet(GridId, Panel_Tree->width(), 0, 0, 0, 0); });
    QDialog::done(result);
}
