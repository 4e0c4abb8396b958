#pragma once

#include "ReportDesignCanvas.h"
#include "ReportModel.h"

#include <QDialog>

class QActionGroup;
class QUndoStack;
class QTreeWidget;
class QTreeWidgetItem;
class QScrollArea;
class QToolButton;

namespace platform::report {

class ReportEngine;
class ReportPropertyPanel;

// The designer window on the engine's template: bands as strips of the page,
// objects added, selected, moved and resized with the mouse, properties of
// objects, bands and the page in a panel, the bound data sets' fields and the
// report's variables offered for insertion into a text, a preview with the
// current data, open and save. Every edit can be undone and redone. File dialogs
// start in the engine's designer folder; saving hands the template back to the engine.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(ReportEngine& engine, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    ReportTemplate& reportTemplate() { return m_template; }
    const QString& fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    ReportDesignCanvas* canvas() const { return m_canvas; }
    ReportPropertyPanel* properties() const { return m_properties; }
    QTreeWidget* fieldTree() const { return m_fields; }
    QUndoStack* undoStack() const { return m_undo; }

    void openTemplate();
    bool save();
    bool saveAs();
    void preview();
    void addBand(BandKind kind);
    // Inserts the expression of a field tree entry into the selected text.
    bool insertField(QTreeWidgetItem* item);

    void done(int result) override;  // asks whether to save changes

    // The template and selection of an undo step, put back.
    void restore(const ReportTemplate& state, const DesignSelection& selection);

private:
    // The edit just made becomes one undo step (merged with the one before when `merge` is
    // not empty and the same).
    void commit(const QString& merge);
    void buildUi();
    void rebuildFieldTree();
    void showSelection();
    void markModified();
    void updateTitle();
    bool writeTo(const QString& path);
    bool confirmDiscard();

    ReportEngine& m_engine;
    ReportTemplate m_template;
    QString m_fileName;
    bool m_modified = false;
    ReportTemplate m_committed;  // the template as the last undo step left it
    DesignSelection m_committedSelection;
    QUndoStack* m_undo = nullptr;

    ReportDesignCanvas* m_canvas = nullptr;
    QScrollArea* m_canvasScroll = nullptr;
    ReportPropertyPanel* m_properties = nullptr;
    QTreeWidget* m_fields = nullptr;
    QActionGroup* m_tools = nullptr;
    QToolButton* m_addBandButton = nullptr;
};

}  // namespace platform::report
