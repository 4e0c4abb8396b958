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

// One row that binds a template file: where the file is bound.
struct TemplateBinding {
    int id = 0;
    int locid = 0;
    int hgroup = 0;
    int ugroup = 0;
    bool operator==(const TemplateBinding&) const = default;
};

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
    // The tree and the list read again after a write was refused; the template of `tid` (else
    // the sub-kind node of `ugroup`) selected again.
    void reloadAfterRefusal(int tid, int ugroup);
    void removeUnused(const QString& name);
    void updateArchiveButton();
    // The question before an unbinding: the row, its file, the file's other bindings and the
    // template's default role, as the tree shows them.
    QString deleteQuestion(const rNodeData& d) const;
    QString bindingText(const TemplateBinding& binding) const;

    // A template row as the tree shows it, kept from the read that placed the node: `place` holds
    // kind, sub-kind and name, `role` those and `public` and `std`.
    struct Shown {
        RecordSnapshot place;
        RecordSnapshot role;
    };
    static Shown shownColumns();
    enum class Compare { Place, Role };
    void keepShown(const platform::DataSet& row, int tid);
    // Inside a write: the row under its lock; StaleRecord when it is gone or one of the compared
    // columns changed since the tree showed it.
    void lockShown(int tid, Compare compare);
    // Inside a write, after it wrote: what the row now holds, kept as shown after the commit.
    void keepShownWritten(int tid);
    // Inside a write: the rows of every site that bind the name, under their locks; StaleRecord
    // when they are not the ones the tree read.
    void lockBindingsUnchanged(const QString& name);
    // Inside a write, after it wrote: the name's bindings as this transaction left them.
    void keepBindingsWritten(const QString& name);
    // After the commit: what keepShownWritten and keepBindingsWritten took becomes what is shown,
    // and each row written is drawn so in the tree (name, publication, default).
    void adoptWritten();
    int m_nextIndex = 0;
    QHash<int, Shown> m_shown;
    QHash<QString, QList<TemplateBinding>> m_bindings;
    QHash<QString, QList<TemplateBinding>> m_writtenBindings;
    QList<int> m_writtenRows;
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
