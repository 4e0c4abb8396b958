#pragma once

#include "platform/db/Query.h"

#include <QDialog>
#include <QObject>

class QLabel;
class QLineEdit;
class QPushButton;
class MainTabKontrollen;

namespace platform {
class Connection;
class DBGrid;
}

// The inspection installations are added to; set by the opener.
extern int AnlagenListKontrollID;

// The installation picker: an installation of the site that is not yet part of the inspection.
// OK adds the chosen one to the inspection.
class TAnlagenListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 3;
    static constexpr int GridId = 510;

    explicit TAnlagenListForm(QWidget* parent = nullptr);
    ~TAnlagenListForm() override;

    platform::Query ZQuery;

    QLabel* Label_Search = nullptr;
    QLineEdit* Search_Edit = nullptr;
    platform::DBGrid* DBGrid_AnlagenList = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    void FormShow();
    void FormCloseQuery();
    void SetAnlagenListCaptions();
    void OpenAnlagenList();
    void Search_EditChange();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
};

extern TAnlagenListForm* AnlagenListForm;

// The picker of the program, created on first use.
TAnlagenListForm& AnlagenListDialog();

// Adds the installation to the inspection with the installation's due dates of this moment and
// makes every staff member confirm again, in one transaction. The message of a record changed
// elsewhere, and nothing added, when it already is part of it, when the inspection is closed or
// gone or the installation gone. True when added.
bool InsertKontrollAnlage(int aid, int kid);
// Inside a transaction on `connection`: the add above; StaleRecord for each of its refusals.
void StoreKontrollAnlage(platform::Connection& connection, int aid, int kid);
// Removes the installation row `kaid` of the open inspection `kid` and makes every staff member
// confirm again; the message of a record changed elsewhere when the row or the open inspection is
// gone. True when removed.
bool DeleteKontrollAnlage(int kaid, int kid);

// The installation buttons of the inspections page and their commands.
class AnlagenListTab : public QObject {
    Q_OBJECT
public:
    explicit AnlagenListTab(MainTabKontrollen& tab);

    void ToolButton_KontrollAnlageAddClick();
    void ToolButton_KontrollAnlageDeleteClick();

private:
    MainTabKontrollen& m_tab;
};
