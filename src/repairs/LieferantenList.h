#pragma once

#include "platform/db/Query.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform {
class DBGrid;
}

// The opening protocol of the supplier list.
extern int LieferantenListMode;      // 0: manage, 1: pick
extern int LieferantenListResultID;  // pick mode: the chosen supplier (0 when the list is empty)

// The site's suppliers, to manage (add, edit, delete) or to pick one.
class TLieferantenListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int GridId = 530;
    static constexpr int ResultPicked = 1;
    static constexpr int ResultCancel = 3;
    static constexpr int ResultClosed = 11;

    explicit TLieferantenListForm(QWidget* parent = nullptr);
    ~TLieferantenListForm() override;

    platform::Query ZQuery_Lieferanten;

    QLabel* Label_Search = nullptr;
    QLineEdit* Edit_Search = nullptr;
    QToolButton* ToolButton_Add = nullptr;
    QToolButton* ToolButton_Del = nullptr;
    QToolButton* ToolButton_Edit = nullptr;
    platform::DBGrid* DBGrid_LieferantenList = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "schließen" (manage) or OK (pick)
    QPushButton* BitBtn2 = nullptr;  // abort, pick mode only

    void FormShow();
    void OpenLieferanten();
    void RefreshLieferanten(int currentId = 0);
    void ZQuery_LieferantenAfterScroll();
    void Edit_SearchChange();
    void ToolButton_AddClick();
    void ToolButton_EditClick();
    void ToolButton_DelClick();
    void DBGrid_LieferantenListDblClick();
    void BitBtn1Click();

    // Parts that name the supplier.
    static int SupplierUseCount(int supplierId);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};

extern TLieferantenListForm* LieferantenListForm;

TLieferantenListForm& LieferantenListDialog();
