/*
 * Edits a report template in a dialog: the canvas and the property panel change m_template
 * directly, and the field tree inserts field, variable and built-in expressions into the panel's
 * text. Each completed edit is committed as a TemplateEdit that holds m_committed (the last
 * committed state) as its before and a fresh detached copy as its after, so the chain of commands
 * always joins end to start. Undo and redo go through restore, which replaces m_template, rebuilds
 * the canvas layout, reselects and refreshes the panel. Saving writes the file, marks the undo
 * stack clean and hands the template to the engine; opening another file and closing first ask
 * about unsaved changes.
 */
#include "ReportDesigner.h"

#include "ReportDesignCanvas.h"
#include "ReportEngine.h"
#include "ReportFileDialog.h"
#include "ReportPreview.h"
#include "ReportPropertyPanel.h"
#include "ReportStrings.h"
#include "ReportTemplateFile.h"

#include "platform/ui/FlowLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QIcon>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// One edit of the template: the template before and after it.
class TemplateEdit : public QUndoCommand {
public:
    // before is the last committed state with its selection, after the state the edit has just
    // produced.
    TemplateEdit(ReportDesigner& designer, ReportTemplate before, DesignSelection selectionBefore,
                 ReportTemplate after, DesignSelection selectionAfter, QString merge)
        : m_designer(designer),
          m_before(std::move(before)),
          m_selectionBefore(std::move(selectionBefore)),
          m_after(std::move(after)),
          m_selectionAfter(std::move(selectionAfter)),
          m_merge(std::move(merge))
    {
    }

    // QUndoStack only tries to merge commands with equal ids other than -1, so an empty merge key
    // never merges and all keyed edits share id 1, leaving mergeWith to compare the keys.
    int id() const override { return m_merge.isEmpty() ? -1 : 1; }
    // Called on the command at the top of the stack with the one just pushed; it keeps its own
    // before and takes the newer after, so typing "a" then "b" under the same key "P/0/2" undoes
    // in one step from before "a" to after "b".
    bool mergeWith(const QUndoCommand* other) override
    {
        // The only command pushed onto this stack is a TemplateEdit, built in commit, so the cast
        // matches every command that can share the id.
        const auto* next = static_cast<const TemplateEdit*>(other);
        if (next->m_merge != m_merge)
            return false;
        m_after = next->m_after;
        m_selectionAfter = next->m_selectionAfter;
        return true;
    }
    // Returns the template and the selection to what they were before the edit.
    void undo() override { m_designer.restore(m_before, m_selectionBefore); }
    // QUndoStack::push calls redo at once; commit pushes only after the template already holds the
    // change, so the first call just sets m_done and later calls restore the after state.
    void redo() override
    {
        // Pushed after the edit was made: the first redo has nothing to do.
        if (std::exchange(m_done, true))
            m_designer.restore(m_after, m_selectionAfter);
    }

private:
    // The designer owns the undo stack as its child, so the stack and its commands go away with
    // the designer.
    ReportDesigner& m_designer;
    ReportTemplate m_before;
    DesignSelection m_selectionBefore;
    ReportTemplate m_after;
    DesignSelection m_selectionAfter;
    QString m_merge;
    // Stays false until push makes its own first call to redo.
    bool m_done = false;
};

constexpr int InsertRole = Qt::UserRole;      // the text an entry inserts
constexpr int LevelRole = Qt::UserRole + 1;   // data level of a field entry, -1 otherwise

// Level 0 is the master band; level n maps to Detail1Data plus 3 × (n − 1), so level 1 is
// Detail1Data itself and level 2 is Detail1Data + 3.
QString dataLevelLabel(int level)
{
    return level == 0 ? bandKindLabel(BandKind::MasterData)
                      : bandKindLabel(static_cast<BandKind>(static_cast<int>(BandKind::Detail1Data) + 3 * (level - 1)));
}

// Drops the first character of the extension constant, which saveAs appends whole to a proposed
// name; the file dialog gets the rest.
QString templateExtension()
{
    return QLatin1String(ReportTemplateExtension).mid(1);
}

// Same mapping as dataLevelLabel, giving the band kind whose name can qualify a field of that
// level.
BandKind dataBandOfLevel(int level)
{
    return level == 0 ? BandKind::MasterData
                      : static_cast<BandKind>(static_cast<int>(BandKind::Detail1Data) + 3 * (level - 1));
}

}  // namespace

// m_committed starts as a detached copy of the template, the before of the first edit. The undo
// stack is created before buildUi, which builds the undo and redo actions from it, and buildUi
// creates the canvas and panel that showSelection uses.
ReportDesigner::ReportDesigner(ReportEngine& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_template(engine.reportTemplate()), m_fileName(engine.fileName())
{
    setObjectName("ReportDesigner");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_committed = m_template.detachedCopy();
    m_undo = new QUndoStack(this);
    buildUi();
    rebuildFieldTree();
    showSelection();
    updateTitle();
    resize(1300, 850);
}

ReportDesigner::~ReportDesigner()
{
    // The stack clears itself as it goes, after the members; its signals must not reach them.
    m_undo->disconnect(this);
}

// Builds the tool bars, a splitter with the scrolled canvas on the left and the property panel
// over the field tree on the right, and then wires canvas, panel and undo-stack signals to commit,
// markModified and the title.
void ReportDesigner::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bars wrap onto further lines on a narrow screen, each with all its commands in view.
    auto* bars = new QWidget(this);
    auto* barsLayout = new platform::FlowLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    barsLayout->setSpacing(0);
    layout->addWidget(bars);
    const auto addBar = [&](const char* name) {
        auto* made = new QToolBar(bars);
        made->setObjectName(QLatin1String(name));
        made->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        barsLayout->addWidget(made);
        return made;
    };
    QToolBar* bar = addBar("DesignerToolBar");

    // Adds to whatever `bar` currently points to, since it captures by reference; reassigning
    // `bar` sends later actions to the new tool bar.
    auto action = [&](const char* name, const QString& text, QStyle::StandardPixmap icon, auto slot) {
        QAction* a = bar->addAction(platform::standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("actionOpen", rsdsgopen, QStyle::SP_DialogOpenButton, [this] { openTemplate(); })
        ->setShortcut(QKeySequence::Open);
    action("actionSave", rsdsgsave, QStyle::SP_DialogSaveButton, [this] { save(); })->setShortcut(QKeySequence::Save);
    action("actionSaveAs", rsdsgsaveas, QStyle::SP_DialogSaveButton, [this] { saveAs(); });
    bar->addSeparator();
    action("actionPreview", rsdsgpreview, QStyle::SP_FileDialogContentsView, [this] { preview(); });
    bar = addBar("DesignerEditBar");
    auto edit = [&](QAction* a, const char* name, const char* theme, QStyle::StandardPixmap icon,
                    QKeySequence::StandardKey key) {
        a->setObjectName(QLatin1String(name));
        a->setIcon(QIcon::fromTheme(QLatin1String(theme), platform::standardIcon(icon)));
        a->setShortcut(key);
        bar->addAction(a);
    };
    // Actions made by the stack enable themselves and change their text as the stack's undo and
    // redo commands change.
    edit(m_undo->createUndoAction(this, rsdsgundo.text()), "actionUndo", "edit-undo", QStyle::SP_ArrowBack,
         QKeySequence::Undo);
    edit(m_undo->createRedoAction(this, rsdsgredo.text()), "actionRedo", "edit-redo", QStyle::SP_ArrowForward,
         QKeySequence::Redo);
    edit(new QAction(rsdsgcopy.text(), this), "actionCopy", "edit-copy", QStyle::SP_FileDialogDetailedView,
         QKeySequence::Copy);
    edit(new QAction(rsdsgpaste.text(), this), "actionPaste", "edit-paste", QStyle::SP_FileDialogListView,
         QKeySequence::Paste);
    // edit returns nothing, so the copy and paste actions are found again by object name among the
    // dialog's children.
    connect(findChild<QAction*>("actionCopy"), &QAction::triggered, this, [this] { m_canvas->copySelected(); });
    connect(findChild<QAction*>("actionPaste"), &QAction::triggered, this, [this] { m_canvas->paste(); });
    action("actionDelete", rsdsgdelete, QStyle::SP_TrashIcon, [this] { m_canvas->deleteSelected(); });
    bar->addSeparator();
    action("actionClose", rsdsgclose, QStyle::SP_DialogCloseButton, [this] { reject(); });

    // What goes onto the page, and how large it is shown.
    bar = addBar("DesignerObjectBar");

    // At most one tool is checked, and clicking the checked one unchecks it, leaving the canvas in
    // select mode.
    m_tools = new QActionGroup(this);
    m_tools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const struct {
        const char* name;
        const ::platform::ResourceString& text;
        ObjectType type;
    } tools[] = {{"actionAddText", rsdsgaddtext, ObjectType::Text},
                 {"actionAddLine", rsdsgaddline, ObjectType::Line},
                 {"actionAddRect", rsdsgaddrect, ObjectType::Rect},
                 {"actionAddPicture", rsdsgaddpicture, ObjectType::Picture}};
    for (const auto& t : tools) {
        QAction* a = bar->addAction(t.text.text());
        a->setObjectName(QLatin1String(t.name));
        a->setCheckable(true);
        m_tools->addAction(a);
        const ObjectType type = t.type;
        // Switching tools unchecks the old one; the old one clears the canvas tool only while it
        // is still the canvas's tool, so the new one stays set in whichever order the two toggled
        // signals arrive.
        connect(a, &QAction::toggled, this, [this, type](bool on) {
            if (on)
                m_canvas->setInsertTool(type);
            else if (m_canvas->insertTool() == type)
                m_canvas->setInsertTool(std::nullopt);
        });
    }

    m_addBandButton = new QToolButton(bar);
    m_addBandButton->setObjectName("addBandButton");
    m_addBandButton->setText(rsdsgaddband.text());
    m_addBandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(m_addBandButton);
    // The menu is rebuilt on each opening and lists only the kinds the template has no band of
    // yet, so a kind cannot be added twice from it.
    connect(bandMenu, &QMenu::aboutToShow, this, [this, bandMenu] {
        bandMenu->clear();
        for (int k = 0; k < BandKindCount; ++k) {
            const auto kind = static_cast<BandKind>(k);
            if (m_template.band(kind))
                continue;
            connect(bandMenu->addAction(bandKindLabel(kind)), &QAction::triggered, this, [this, kind] { addBand(kind); });
        }
    });
    m_addBandButton->setMenu(bandMenu);
    bar->addWidget(m_addBandButton);
    bar->addSeparator();
    // Each step divides or multiplies by 1.25, so out then in returns to the same zoom: 1.0 → 0.8
    // → 1.0.
    action("actionZoomOut", rsdsgzoomout, QStyle::SP_ArrowDown, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    action("actionZoomIn", rsdsgzoomin, QStyle::SP_ArrowUp, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);
    m_canvasScroll = new QScrollArea(splitter);
    m_canvasScroll->setObjectName("DesignerScroll");
    m_canvasScroll->setBackgroundRole(QPalette::Dark);
    m_canvasScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_canvas = new ReportDesignCanvas(m_template, m_canvasScroll);
    m_canvasScroll->setWidget(m_canvas);
    splitter->addWidget(m_canvasScroll);

    auto* side = new QSplitter(Qt::Vertical, splitter);
    auto* propertyScroll = new QScrollArea(side);
    propertyScroll->setObjectName("PropertyScroll");
    propertyScroll->setWidgetResizable(true);
    // The panel fits its width: nothing of a value hides right of the window.
    propertyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_properties = new ReportPropertyPanel(m_template, propertyScroll);
    propertyScroll->setWidget(m_properties);
    side->addWidget(propertyScroll);
    auto* fieldBox = new QWidget(side);
    auto* fieldLayout = new QVBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(4, 4, 4, 4);
    m_fields = new QTreeWidget(fieldBox);
    m_fields->setObjectName("FieldTree");
    m_fields->setHeaderLabels({rsdsgfields.text()});
    m_fields->header()->setStretchLastSection(true);
    fieldLayout->addWidget(m_fields, 1);
    auto* insert = new QPushButton(rsdsginsert.text(), fieldBox);
    insert->setObjectName("insertFieldButton");
    fieldLayout->addWidget(insert);
    side->addWidget(fieldBox);
    side->setStretchFactor(0, 2);
    side->setStretchFactor(1, 1);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({900, 380});

    connect(insert, &QPushButton::clicked, this, [this] { insertField(m_fields->currentItem()); });
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertField(item); });
    // When the canvas has no insert tool, the tool buttons are unchecked to match; their
    // toggled(false) then changes nothing, since none equals the empty tool.
    connect(m_canvas, &ReportDesignCanvas::selectionChanged, this, [this] {
        showSelection();
        if (!m_canvas->insertTool())
            for (QAction* a : m_tools->actions())
                a->setChecked(false);
    });
    // templateChanged only marks the template modified while an edit is under way; the undo step
    // is made when edited arrives.
    connect(m_canvas, &ReportDesignCanvas::templateChanged, this, [this] { markModified(); });
    connect(m_canvas, &ReportDesignCanvas::edited, this, [this](const QString& merge) { commit(merge); });
    connect(m_properties, &ReportPropertyPanel::changed, this, [this](const QString& property) {
        markModified();
        m_canvas->update();
        // Typing into one field of one object is one step.
        const DesignSelection& selection = m_canvas->selection();
        // The key joins property, band kind and current object, e.g. "P/0/3", with -1 for no band,
        // so edits in a row to one property of one object merge.
        commit(QStringLiteral("%1/%2/%3")
                   .arg(property)
                   .arg(selection.band ? int(*selection.band) : -1)
                   .arg(m_canvas->selectedObject()));
    });
    // Keeps the modified flag in step with the stack: undoing back to the saved state removes the
    // star from the title, and moving away from it sets it again.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        m_modified = !clean;
        updateTitle();
    });
    // Heights changed in the panel need the canvas strips laid out again.
    connect(m_properties, &ReportPropertyPanel::geometryChanged, this, [this] { m_canvas->relayout(); });
}

// Lists four data levels (the master, then details[0] to details[2]), then the variables and the
// built-in expressions; each entry stores the text it inserts and, for fields, its data level.
void ReportDesigner::rebuildFieldTree()
{
    m_fields->clear();
    const ReportBindings& bindings = m_engine.bindings();
    for (int level = 0; level <= 3; ++level) {
        const ReportDataSource* source = level == 0 ? bindings.master : bindings.details[level - 1];
        auto* node = new QTreeWidgetItem(m_fields);
        node->setText(0, dataLevelLabel(level) + QStringLiteral(": ")
                             + (source ? source->name() : QStringLiteral("(%1)").arg(rsdsgunbound.text())));
        // Group nodes have no InsertRole text, so insertField ignores them.
        node->setData(0, LevelRole, -1);
        if (!source)
            continue;
        for (const QString& field : source->fieldNames()) {
            auto* item = new QTreeWidgetItem(node, {field});
            item->setData(0, InsertRole, field);
            item->setData(0, LevelRole, level);
        }
        // Only the master's fields start open; an unbound level skipped by continue stays closed
        // and has no children.
        node->setExpanded(level == 0);
    }
    auto* variables = new QTreeWidgetItem(m_fields, {rsdsgvariables.text()});
    for (const QString& name : m_engine.variables().names()) {
        auto* item = new QTreeWidgetItem(variables, {name});
        // Variables go in bracketed with level -1, so insertField inserts them as they are.
        item->setData(0, InsertRole, u'[' + name + u']');
        item->setData(0, LevelRole, -1);
    }
    variables->setExpanded(true);
    auto* builtins = new QTreeWidgetItem(m_fields, {rsdsgbuiltins.text()});
    const struct {
        const char* expression;
        const ::platform::ResourceString& label;
    } entries[] = {{"[#Page]", rsdsgbuiltinpage}, {"[#Pages]", rsdsgbuiltinpages}, {"[#Date]", rsdsgbuiltindate},
                   {"[#Time]", rsdsgbuiltintime}, {"[#Line]", rsdsgbuiltinline},   {"[#Title]", rsdsgbuiltintitle}};
    for (const auto& e : entries) {
        auto* item = new QTreeWidgetItem(builtins, {QStringLiteral("%1  %2").arg(QLatin1String(e.expression), e.label.text())});
        item->setData(0, InsertRole, QLatin1String(e.expression));
        item->setData(0, LevelRole, -1);
    }
}

// Returns false for no item or a group node. Field entries are bracketed, and qualified when they
// come from a data level other than the selected band's own; the result is whatever the panel's
// insertion returns.
bool ReportDesigner::insertField(QTreeWidgetItem* item)
{
    if (!item || item->data(0, InsertRole).toString().isEmpty())
        return false;
    QString text = item->data(0, InsertRole).toString();
    const int level = item->data(0, LevelRole).toInt();
    if (level >= 0) {
        // A field of the band's own data set (or of the master, which every
        // band without data of its own reads) needs no band name.
        const std::optional<BandKind> band = m_canvas->selectedBand();
        const int ownLevel = band ? bandDataLevel(*band) : -1;
        // Example: field Amount of level 1 into a band whose own level is 1 gives "[Amount]"; into
        // a band of level 0 it gives "[X.Amount]"; with no band selected (own level -1) only level
        // 0 fields stay unqualified.
        if (level == std::max(0, ownLevel) || (level == 0 && ownLevel < 0)) {
            text = u'[' + text + u']';
        } else {
            const Band* dataBand = m_template.band(dataBandOfLevel(level));
            const ReportDataSource* source =
                level == 0 ? m_engine.bindings().master : m_engine.bindings().details[level - 1];
            // The qualifier is the name of that level's data band when the band exists and has a
            // name, otherwise the bound source's name.
            const QString qualifier = dataBand && !dataBand->name.isEmpty() ? dataBand->name : source->name();
            text = u'[' + qualifier + u'.' + text + u']';
        }
    }
    return m_properties->insertIntoText(text);
}

// Pushes the step from the last committed state to the current one; push calls redo, which does
// nothing the first time. The new state then becomes the before of the next commit.
void ReportDesigner::commit(const QString& merge)
{
    ReportTemplate after = m_template.detachedCopy();
    const DesignSelection selection = m_canvas->selection();
    m_undo->push(new TemplateEdit(*this, m_committed, m_committedSelection, after, selection, merge));
    m_committed = std::move(after);
    m_committedSelection = selection;
}

// m_template gets a detached copy, so further edits leave the state kept in the command untouched,
// and m_committed becomes that state so the next commit starts from what is shown. The canvas
// strips are rebuilt for the restored bands before the selection is set.
void ReportDesigner::restore(const ReportTemplate& state, const DesignSelection& selection)
{
    m_template = state.detachedCopy();
    m_committed = state;
    m_committedSelection = selection;
    m_canvas->relayout();
    m_canvas->select(selection);
    showSelection();  // the panel must not keep references into the template replaced
    m_canvas->update();
}

void ReportDesigner::showSelection()
{
    m_properties->showTarget(m_canvas->currentBand(), m_canvas->currentObject());
}

// Only a change of the flag rewrites the title.
void ReportDesigner::markModified()
{
    if (!m_modified) {
        m_modified = true;
        updateTitle();
    }
}

void ReportDesigner::updateTitle()
{
    // Shows the file name without folder, or the new-template text when unsaved, with " *" added
    // while modified.
    const QString name = m_fileName.isEmpty() ? rsdsgnewtemplate.text() : QFileInfo(m_fileName).fileName();
    setWindowTitle(rsdsgtitle.text() + QStringLiteral(" - ") + name + (m_modified ? QStringLiteral(" *") : QString()));
}

// Adding a band is committed with an empty key, so it is always an undo step of its own.
void ReportDesigner::addBand(BandKind kind)
{
    m_template.addBand(kind);
    m_canvas->relayout();
    m_canvas->select(kind, -1);
    showSelection();  // band storage moved: the panel must not keep old references
    markModified();
    commit(QString());
}

// Yes proceeds only if saving succeeds, and saveAs fails when its dialog is cancelled; No proceeds
// without saving; any other answer stops.
bool ReportDesigner::confirmDiscard()
{
    if (!m_modified)
        return true;
    MessageRequest request;
    request.kind = MessageKind::Confirmation;
    request.title = rsdsgtitle.text();
    request.text = rsdsgsavechanges.text();
    request.buttons = MessageButtons::YesNoCancel;
    request.defaultButton = Answer::Yes;
    const Answer answer = interaction().message(request);
    if (answer == Answer::Yes)
        return save();
    return answer == Answer::No;
}

void ReportDesigner::openTemplate()
{
    if (!confirmDiscard())
        return;
    const QString path = chooseReportFile(FileDialogKind::Open, rsdsgopen, m_engine.designerFolder(),
                                          rsdsgtemplatefilter, templateExtension());
    if (path.isEmpty())
        return;
    ReportTemplate loaded;
    QString error;
    if (!loadReportTemplate(loaded, path, &error)) {
        interaction().error(error);
        return;
    }
    // The selection is cleared before the template is replaced, so the canvas holds no band or
    // object index into the old template.
    m_canvas->select(std::nullopt);
    m_template = std::move(loaded);
    m_committed = m_template.detachedCopy();
    m_committedSelection = {};
    // A loaded template starts a new undo history, with the loaded state as the committed
    // baseline.
    m_undo->clear();
    m_fileName = path;
    m_modified = false;
    m_canvas->relayout();
    showSelection();
    updateTitle();
}

// On a failed write the error is shown and file name, flag and stack stay as they were. On success
// the current stack index becomes the clean one and the engine gets the template and path.
bool ReportDesigner::writeTo(const QString& path)
{
    QString error;
    if (!saveReportTemplate(m_template, path, &error)) {
        interaction().error(error);
        return false;
    }
    m_fileName = path;
    m_modified = false;
    m_undo->setClean();
    m_engine.setTemplate(m_template, path);
    updateTitle();
    return true;
}

bool ReportDesigner::save()
{
    // With no file name yet, saving asks for one.
    return m_fileName.isEmpty() ? saveAs() : writeTo(m_fileName);
}

bool ReportDesigner::saveAs()
{
    const QString proposed = m_fileName.isEmpty() ? rsdsgnewtemplate.text() + QLatin1String(ReportTemplateExtension)
                                                  : QFileInfo(m_fileName).fileName();
    const QString path = chooseReportFile(FileDialogKind::Save, rsdsgsaveas, m_engine.designerFolder(),
                                          rsdsgtemplatefilter, templateExtension(), proposed);
    // An empty path means the dialog was cancelled, which counts as not saved.
    return !path.isEmpty() && writeTo(path);
}

// Prepares the template as currently edited, saved or not, with the engine's bindings, variables
// and options; when preparation fails the reason is shown and nothing opens.
void ReportDesigner::preview()
{
    PreparedReport prepared;
    QString reason;
    if (!prepareReport(m_template, m_engine.bindings(), m_engine.variables(), m_engine.prepareOptions(), prepared,
                       &reason)) {
        interaction().information(rsdsgnotprepared.text() + u'\n' + reason);
        return;
    }
    ReportPreview window(prepared, this);
    window.setPrinterName(m_engine.printerName());
    interaction().execDialog(window);
}

// Closing with any result goes through confirmDiscard first; a Cancel answer or a failed save
// keeps the dialog open.
void ReportDesigner::done(int result)
{
    if (!confirmDiscard())
        return;
    QDialog::done(result);
}

}  // namespace platform::report
