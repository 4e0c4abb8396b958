#pragma once

#include "core/RecordSnapshot.h"

#include <QDialog>
#include <QHash>
#include <QMetaType>
#include <QString>

#include <optional>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The data of a tree node below the root: a kind node (UGroup -1, Tid -1), a sub-kind node
// (Tid -1) or a template node (Tid the row of table templates).
struct rNodeData {
    int Index = 0;
    int Tid = -1;
    int HGroup = -1;
    int UGroup = -1;
    QString Template;
    int Public = -1;
    int Std = -1;
};
Q_DECLARE_METATYPE(rNodeData)

// The template manager: binds template files of the shared template folder to the report kinds
// of the site, shows the bindings as a tree and the files no site uses as a list.
class TFormularManagerForm : public QDialog {
    Q_OBJECT
public:
    explicit TFormularManagerForm(QWidget* parent = nullptr);
    ~TFormularManagerForm() override;

    QGroupBox* GroupBox1 = nullptr;  // "eingebundene Formulare"
    QGroupBox* GroupBox2 = nullptr;  // "nicht verwendete Formulare"
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* ListBox = nullptr;
    QToolButton* ToolButton_Expand = nullptr;
    QToolButton* ToolButton_Collapse = nullptr;
    QToolButton* ToolButton_AddTemplate = nullptr;
    QToolButton* ToolButton_EditTemplate = nullptr;
    QToolButton* ToolButton_DelTemplate = nullptr;
    QToolButton* ToolButton_SetStar = nullptr;
    QToolButton* ToolButton_SetPublic = nullptr;
    QToolButton* ToolButton_Zip = nullptr;
    QPushButton* BitBtn_Close = nullptr;

    void FormShow();
    void FormClose();
    void TreeView1SelectionChanged();
    void TreeView1DblClick();
    void ListBoxDblClick();
    void ToolButton_ExpandClick();
    void ToolButton_CollapseClick();
    void ToolButton_AddTemplateClick();
    void ToolButton_EditTemplateClick();
    void ToolButton_DelTemplateClick();
    void ToolButton_SetStarClick();
    void ToolButton_SetPublicClick();
    void ToolButton_ZipClick();

    void FillUnusedList();
    void BuildTree();

    // The node's data; nullptr for the root and for no node.
    static std::optional<rNodeData> NodeData(const QTreeWidgetItem* node);
    static bool IsTemplateNode(const QTreeWidgetItem* node);
    // The sub-kind node of the sub-kind, the template node of the row; nullptr when none.
    QTreeWidgetItem* SubKindNode(int ugroup) const;
    QTreeWidgetItem* TemplateNode(int tid) const;
    QStringList UnusedNames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setCaptions();
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text, const rNodeData& data);
    void setNodeData(QTreeWidgetItem* node, const rNodeData& data);
    void drawNode(QTreeWidgetItem* node) const;
    // The rows of the sub-kind at the site (the template query).
    int templateRowCount(int hgroup, int ugroup);
    bool subKindHasName(int hgroup, int ugroup, const QString& name);
    void bind(const QString& name);
    // The tree and the list read again after a write was refused.
    void reloadAfterRefusal();
    void removeUnused(const QString& name);
    void updateArchiveButton();
    // The name of the binding as the tree shows it, kept from the read that placed the node.
    void keepShown(const platform::DataSet& row, int tid);
    // Inside a write: the binding under its lock; StaleRecord when it is gone or was renamed
    // since the tree showed it. Returns its `public` flag.
    int lockShownTemplate(int tid);
    int m_nextIndex = 0;
    QHash<int, RecordSnapshot> m_shown;
};

extern TFormularManagerForm* FormularManagerForm;

// The manager of the program, created on first use.
TFormularManagerForm& FormularManagerDialog();

namespace platform {
class Connection;
}

// Inside a transaction on `connection`: binds the template name to a sub-kind of the site, as its
// default when the sub-kind has none. StaleRecord with the name and "Formular wird bereits
// benutzt" when the sub-kind has it already, also when its unique key refuses it (another
// workstation bound it at this moment). The new row's id; its `std` in `isStd`.
int BindTemplate(platform::Connection& connection, int locid, int hgroup, int ugroup, const QString& name, int* isStd = nullptr);

namespace documents {
// The main menu's command: the manager opens for users with the designer right.
void ShowFormularManager();
}  // namespace documents
