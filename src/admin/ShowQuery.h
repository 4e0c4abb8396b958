#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace platform {
class DataSet;
class DBGrid;
class DBNavigator;
}

// The result window of the SQL viewer (modal): the rows of a query, their count, and the export
// of the result as a spreadsheet file.
class TShowQueryForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowQueryForm(QWidget* parent = nullptr);
    ~TShowQueryForm() override;

    platform::DBNavigator* DBNavigator1 = nullptr;
    platform::DBGrid* DBGrid1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel_Count = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "Export"
    QPushButton* BitBtn1 = nullptr;  // "Schließen"

    // Input: the open result to show, set by the opener before the modal show.
    platform::DataSet* DataSource = nullptr;

    void FormShow();
    void BitBtn2Click();  // export

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TShowQueryForm* ShowQueryForm;

// Shows the open result modally in the result window (created once, as a child of `owner`).
void ShowQueryResult(platform::DataSet& result, QWidget* owner);

// The viewer's files: the program's folder under the local application data, "export/".
QString ExportFolder();
// "query_" and the time as "yyyy.MM.dd-hh.mm.ss", then the extension (".sql", ".xls").
QString ProposedExportName(const QString& extension);
