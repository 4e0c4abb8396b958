#pragma once

#include "platform/db/Query.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace platform {
class DBGrid;
class DBText;
}  // namespace platform

// The opening protocol of the part picker.
extern int TeileListGroupID;   // group shown at opening (0 or less: all); follows the user's choice
extern int TeileListPartID;    // part to put the cursor on at opening (when above 0)
extern int TeileListResultID;  // the chosen part's id; -1 while the picker is open

// The part picker: one spare part of the site, offered by the user's rights.
class TTeileListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 3;
    static constexpr int GridId = 520;

    explicit TTeileListForm(QWidget* parent = nullptr);
    ~TTeileListForm() override;

    platform::Query ZQuery;
    platform::Query ZQuery_PartGroup;

    QLabel* Label_Search = nullptr;
    QLineEdit* Search_Edit = nullptr;
    QComboBox* ComboBox_BTGroup = nullptr;  // first entry empty (0), then the groups with their ids
    platform::DBGrid* DBGrid_TeileList = nullptr;
    platform::DBText* DBText_Kurztext = nullptr;
    platform::DBText* DBText_Info = nullptr;
    QFrame* Panel4 = nullptr;  // order number, storage place and stock
    QLabel* Label_Lagerort = nullptr;
    QLabel* Label_BestellNr = nullptr;
    QLabel* Label_Bestand = nullptr;
    platform::DBText* DBText_Lagerort = nullptr;
    platform::DBText* DBText_BestellNr = nullptr;
    platform::DBText* DBText_Bestand = nullptr;
    QStatusBar* StatusBar = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    void FormShow();
    void FormCloseQuery();
    void ComboBox_BTGroupChange();
    void Search_EditChange();
    void DBGrid_TeileListDblClick();
    void SetTeileListCaptions();
    void OpenTeileList();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void showCount();
    bool m_filling = false;
};

extern TTeileListForm* TeileListForm;

// The picker of the program, created on first use.
TTeileListForm& TeileListDialog();
