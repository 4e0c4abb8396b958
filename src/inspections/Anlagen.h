#pragma once

#include "core/AnlagenMatrix.h"
#include "core/RecordSnapshot.h"

#include "platform/ui/UnsavedChanges.h"

#include <QDialog>
#include <QSet>
#include <QVariant>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Connection;
class Query;
}

// The columns of an installation that the dialog stores on a change.
QStringList AnlageWrittenColumns();

// Installation to edit; -1 = new. Back to -1 whenever the dialog closes.
extern int AnlageEditID;
// 0 = create, 1 = edit.
extern int AnlageEditMode;
// The installation created by the last OK in create mode.
extern int AnlageResultID;
// A row field changed since the dialog was shown.
extern bool AnlageMatrixChanged;

// The installation dialog: name, system, due month and the matrix of rows, bays, levels and bins.
// OK checks the fields, stores the installation and generates the rows it does not have yet.
class TAnlagenForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultStored = 1;
    static constexpr int ResultCancel = 2;
    // Characters of the name and system columns.
    static constexpr int MaxTextLength = 255;

    explicit TAnlagenForm(QWidget* parent = nullptr);
    ~TAnlagenForm() override;

    QGroupBox* GroupBox_Description = nullptr;  // "System Beschreibung"
    QLabel* Label_Bezeichnung = nullptr;
    QLineEdit* Edit_Anlagen_Bezeichnung = nullptr;
    QLabel* Label_System = nullptr;
    QLineEdit* Edit_Anlagen_asystem = nullptr;
    QLabel* Label_HU = nullptr;  // "Prüfung fällig", heading the month and year lists
    QLabel* Label_HUMonth = nullptr;
    QComboBox* ComboBox_HUMonth = nullptr;  // "", "01" .. "12"
    QLabel* Label_HUYear = nullptr;
    QComboBox* ComboBox_HUYear = nullptr;   // "", then the years descending
    QLineEdit* Edit_Anlagen_Prefix = nullptr;  // hidden; keeps the stored prefix

    QGroupBox* GroupBox_Matrix = nullptr;  // "System Matrix"
    QLabel* Label_Row = nullptr;   // heads the row line
    QLabel* Label_Bays = nullptr;  // heads the bay line
    QLineEdit* Edit_Anlagen_FirstRow = nullptr;
    QLineEdit* Edit_Anlagen_LastRow = nullptr;
    QLineEdit* Edit_Anlagen_GapRow = nullptr;
    QLineEdit* Edit_Anlagen_FirstBay = nullptr;
    QLineEdit* Edit_Anlagen_LastBay = nullptr;
    QLineEdit* Edit_Anlagen_GapBay = nullptr;  // step between bins
    QLineEdit* Edit_Anlagen_IncBay = nullptr;  // step between bays
    QLineEdit* Edit_Anlagen_Bins = nullptr;
    QLineEdit* Edit_Anlagen_HLevel = nullptr;
    QLabel* Label_IncBayHint = nullptr;  // what "Erhöhen" increases

    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    void FormShow();
    // Checks, stores and generates; closes with ResultStored or leaves the dialog open.
    void BitBtn1Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    // "von", "bis", "Abstand" of the two lines, "Erhöhen", "Fächer", "Level": each its field's buddy.
    QList<QLabel*> m_captionLabels;
    QVariant m_storedPrefix;
    QSet<int> m_knownRows;  // the installation's rows as the dialog read them
    anlagenmatrix::Matrix m_matrix;
    // The columns OK writes, as the dialog read them.
    RecordSnapshot m_read{QStringLiteral("anlagen"), AnlageWrittenColumns()};

    void setCaptions();
    void loadInstallation();
    bool check();
    void refuse(const QString& message, QWidget* field);
    QVariant dueDateValue() const;
};

extern TAnlagenForm* AnlagenForm;

// The dialog of the program, created on first use.
TAnlagenForm& AnlagenDialog();

// What the installation dialog stores: the fields of one installation.
struct AnlageValues {
    int locid = 0;
    int editId = -1;  // the installation to change; -1 creates one
    QString bezeichnung;
    QString asystem;
    QVariant prefix;  // kept as stored on a change
    QVariant huDate;
    anlagenmatrix::Matrix matrix;
    bool generateRows = false;  // the row range was changed: the rows it names are added
    // A change: the columns as the window read them; the store refuses (StaleRecord) when one of
    // them changed meanwhile. None: nothing is compared.
    RecordSnapshot* read = nullptr;
    QSet<int> knownRows;  // the rows of the installation as the window read them
};
enum class AnlageStore { Stored, NameExists, Gone };
// Inside a transaction on `c`: stores the installation. Another installation of the site with the
// same name refuses, whether the check finds it or the unique key does (a race), a changed
// installation must still be there (under its lock), and the rows are generated with it. Returns the outcome and,
// when stored, the installation's id in `storedId` and in `rowsFound` the rows of the range another
// workstation added since the window read them; nothing is written unless stored.
AnlageStore StoreAnlage(platform::Connection& c, const AnlageValues& values, int* storedId = nullptr,
                        QList<int>* rowsFound = nullptr);

// Inside a transaction on `c`: generates the rows of the installation that its row range names
// and it does not have yet (existing rows are never changed or deleted), under the installation's
// lock. Returns, ascending, the rows of the range it found there although they are not among
// `knownRows`, the rows the caller read earlier: another workstation added them since, and they
// stay as it made them. Throws StaleRecord when the installation is gone.
QList<int> GenerateAnlagenRows(platform::Connection& c, int anlageId, const anlagenmatrix::Matrix& matrix,
                               const QSet<int>& knownRows = {});

// Row numbers for a message, ascending: a run of three or more numbers `step` apart as "first–last",
// the others one by one, ", " between.
QString RowNumbersText(QList<int> rows, int step);
