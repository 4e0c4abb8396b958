#pragma once

#include "core/RecordSnapshot.h"

#include "platform/db/Query.h"
#include "platform/ui/UnsavedChanges.h"

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The opening protocol of the part dialog.
extern int TeileEditID;           // part to edit, -1 for a new part; after an insert the new id
extern int TeileEditLieferantID;  // the part's supplier in the dialog (0 or less: none)

// The lines of a supplier's details: address, contact, then "Tel: " and " | Mail: " as far as set.
QStringList SupplierDetailLines(const QString& adresse, const QString& partner, const QString& telefon,
                                const QString& mail);

// A part as the part dialog stores it.
struct PartValues {
    int locid = 0;
    QString bezeichnung, kurztext, info, lagerort, herstellerNr;
    bool isPublic = true;
    bool expert = false;
    int bestand = 0;  // stored by an insert only
    int lieferantId = -1;
    int partgroup = 0;
    bool writeImage = false;  // an update leaves the stored picture as it is unless set
    QByteArray image;         // empty: none
};

// Inside a transaction on `c`: stores the part, new (`id` <= 0) or changed; its id. StaleRecord
// with "Datensatz bereits vorhanden" when another part of the site has the name, also one that
// another workstation stores at this moment.
int StorePart(platform::Connection& c, int id, const PartValues& values);

// Adds or edits one part of the site: texts, group, supplier, flags, picture, and for a new part
// the initial stock.
class TTeileEditForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 3;
    // A stock fits the integer column.
    static constexpr int MaxStockDigits = 9;

    explicit TTeileEditForm(QWidget* parent = nullptr);
    ~TTeileEditForm() override;

    platform::Query ZQuery_Part;

    QLineEdit* Edit1 = nullptr;  // name
    QLineEdit* Edit2 = nullptr;  // short text
    QPlainTextEdit* Memo1 = nullptr;  // info
    QComboBox* ComboBox_PartGroup = nullptr;  // first entry empty (0), then the groups with their ids
    QLineEdit* Edit_Lagerort = nullptr;
    QLineEdit* Edit3 = nullptr;  // stock
    QLabel* Label6 = nullptr;    // caption of the stock, coloured by its sign
    QCheckBox* CheckBox1 = nullptr;  // "Öffentlich"
    QCheckBox* CheckBox2 = nullptr;  // "Spezial"
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;  // supplier
    QWidget* TabSheet2 = nullptr;  // picture
    QLabel* Label1 = nullptr;  // supplier's name
    QPlainTextEdit* Memo2 = nullptr;  // supplier's details
    QLineEdit* Edit4 = nullptr;  // manufacturer number
    QLabel* Image = nullptr;
    QToolButton* ToolButton_Lieferant = nullptr;
    QToolButton* ToolButton_DelLieferant = nullptr;
    QToolButton* ToolButton_Image = nullptr;
    QToolButton* ToolButton_DelPicture = nullptr;
    QToolButton* ToolButton_Bestand = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbruch"

    void FormShow();
    void BitBtn1Click();
    void ToolButton_BestandClick();
    void ToolButton_LieferantClick();
    void ToolButton_DelLieferantClick();
    void ToolButton_ImageClick();
    void ToolButton_DelPictureClick();

    void SetTeileEditCaptions();
    void ClearTeileEdit();
    void LoadPart();
    void SetSupplierButtons();
    void SavePart();
    void InsertPart();
    void UpdatePart();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::UnsavedChanges m_unsaved;  // the edits as shown
    enum class PictureChange { None, Loaded, Removed };

    void colorStockLabel(int stock);
    void showSupplier(const platform::DataSet& row);
    void showPicture(const QByteArray& jpeg);
    PartValues values() const;
    // The part as stored now, the dialog's edits dropped.
    void showStoredPart();
    QLabel* m_captions[7] = {};
    QByteArray m_picture;
    PictureChange m_pictureChange = PictureChange::None;
    RecordSnapshot m_read{QStringLiteral("teile"),
                          {QStringLiteral("bezeichnung"), QStringLiteral("kurztext"), QStringLiteral("info"),
                           QStringLiteral("lagerort"), QStringLiteral("image"), QStringLiteral("public"),
                           QStringLiteral("expert"), QStringLiteral("partgroup"), QStringLiteral("hersteller_nr"),
                           QStringLiteral("lieferant_id")}};
};

extern TTeileEditForm* TeileEditForm;

TTeileEditForm& TeileEditDialog();
