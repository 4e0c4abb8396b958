#pragma once

#include "platform/db/Query.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class DBGrid;
}

namespace platform {
class Connection;
}

// Inside a transaction on `c`: stores a part group of the site under the name, new (`groupId` <= 0)
// or renamed; its id. StaleRecord with "Datensatz bereits vorhanden" when the site has a group of
// that name (the group itself too: a rename that changes only the letter case), also one that
// another workstation stores at this moment.
int StorePartGroup(platform::Connection& c, int locid, int groupId, const QString& name);

// The site's part groups with the number of parts in each: add, rename and delete.
class TPartGroupListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int GridId = 540;

    explicit TPartGroupListForm(QWidget* parent = nullptr);
    ~TPartGroupListForm() override;

    platform::Query ZQuery_PartGroup;

    QLabel* Label_Search = nullptr;
    QLineEdit* Edit_Search = nullptr;
    QToolButton* ToolButton_AddGroup = nullptr;
    QToolButton* ToolButton_EditGroup = nullptr;
    QToolButton* ToolButton_DelGroup = nullptr;
    platform::DBGrid* DBGrid_PartGroup = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "schließen"

    void FormShow();
    void OpenPartGroups();
    void ZQuery_PartGroupAfterScroll();
    void Edit_SearchChange();
    void ToolButton_AddGroupClick();
    void ToolButton_EditGroupClick();
    void ToolButton_DelGroupClick();

    // Records that name the group: its parts, damage reports and repair orders.
    static int GroupUseCount(int groupId);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The entered name, or nothing after Cancel or a refused entry (the message was shown).
    std::optional<QString> askName(const QString& title, const QString& current);
    void reread(int currentId);
};

extern TPartGroupListForm* PartGroupListForm;

// The dialog of the program, created on first use.
TPartGroupListForm& PartGroupListDialog();
