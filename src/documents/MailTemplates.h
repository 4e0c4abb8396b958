#pragma once

#include "documents/FormularManager.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QDialog>
#include <QMetaType>
#include <QString>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct TMailSystem;


// The texts of the archive labels for the mail settings at the given day: option and retention.
struct ArchiveLabels {
    QString option;
    QString retention;
};
ArchiveLabels MailArchiveLabels(const TMailSystem& settings, const QDate& today);

// rNodeData (documents/FormularManager.h) is the data of a node: a group (Tid, Std and Public -1)
// or a template; UGroup stays -1.

// The site's mail templates as a tree by mail code with a preview; delete, default and public
// flags; the editor for adding and changing. The tree panel's width is the setting of grid 920.
class TMailTemplatesForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int GridId = 920;

    explicit TMailTemplatesForm(QWidget* parent = nullptr);
    ~TMailTemplatesForm() override;

    platform::Query ZQuery_MailTemplates;

    QWidget* Panel_Tree = nullptr;
    QTreeWidget* TreeView = nullptr;
    QToolButton* ToolButton_AddTemplate = nullptr;
    QToolButton* ToolButton_EditTemplate = nullptr;
    QToolButton* ToolButton_DelTemplate = nullptr;
    QToolButton* ToolButton_SetStar = nullptr;
    QToolButton* ToolButton_SetPublic = nullptr;
    QToolButton* ToolButton_Expand = nullptr;
    QToolButton* ToolButton_Collapse = nullptr;
    QLabel* Label_MailSystem = nullptr;
    QLabel* Label_ArchivOption = nullptr;
    QLabel* Label_ArchivDauer = nullptr;
    QGroupBox* GroupBox_Preview = nullptr;
    QLabel* Label_MailSubject = nullptr;
    QPlainTextEdit* Memo_Preview = nullptr;  // the body, read-only
    QLabel* Label_LastUpdate = nullptr;
    QPushButton* BitBtn_Close = nullptr;  // "schließen"

    void FormShow();
    // The tree and the preview read again after a write was refused, on the node selected.
    void reloadAfterRefusal();
    // After every command of the window: the templates read once, and the tree, the preview and
    // the buttons drawn from that read, so that the next command compares with what the user
    // sees. Selects the node of `tid`, else the group node of `hgroup`; open groups stay open.
    void readAgain(int tid, int hgroup);
    // The tree from the rows ZQuery_MailTemplates read.
    void BuildTree();
    void OpenPreview();
    void TreeViewChange();
    void ToolButton_AddTemplateClick();
    void ToolButton_EditTemplateClick();
    void ToolButton_DelTemplateClick();
    void ToolButton_SetStarClick();
    void ToolButton_SetPublicClick();
    void ToolButton_ExpandClick();
    void ToolButton_CollapseClick();

    static rNodeData nodeData(const QTreeWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Shows the editor; true when it saved. A refused save reads the tree again.
    bool editTemplate();
    QTreeWidgetItem* addTemplateNode(QTreeWidgetItem* group, int id, const QString& name, int std, int isPublic);
    void setNodeData(QTreeWidgetItem* item, const rNodeData& data);
    void paintNode(QTreeWidgetItem* item);
    void clearPreview();
    void showPreview();
    void setPublicButton(int isPublic);
    QTreeWidgetItem* m_root = nullptr;
};

extern TMailTemplatesForm* MailTemplatesForm;

// The manager of the program, created on first use.
TMailTemplatesForm& MailTemplatesDialog();
// The main menu's command: the manager, modally, for a user with the mail templates right.
void ShowMailTemplates();
