#pragma once

#include "core/RecordSnapshot.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Connection;
}

// The site dialog: creates a site of the current system id or edits one (name and mail address).
// A new site gets a copy of its creator's user row, so he can log in there.
class TLocationEditForm : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close button: asks first when edits are unsaved.
    void reject() override;
    static constexpr int ResultSaved = 1;
    static constexpr int ResultCancel = 2;
    // The longest site name the table holds, in characters.
    static constexpr int NameLength = 255;

    explicit TLocationEditForm(QWidget* parent = nullptr);
    ~TLocationEditForm() override;

    QLabel* Label1 = nullptr;    // "Standort"
    QLineEdit* Edit1 = nullptr;  // site name
    QLabel* Label2 = nullptr;    // "Mail Adresse"
    QLineEdit* Edit2 = nullptr;  // site mail address
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // "Abbrechen"
    QPushButton* BitBtn3 = nullptr;  // "Mail Adressen"

    void FormShow();
    void SetLocationEditCaptions();
    void Edit2Exit();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the fields from the stored site.
    void loadSite();

    platform::UnsavedChanges m_unsaved;  // the edits as shown
    bool m_isDefaultSite = false;
    QString m_storedName;  // the name as loaded (the default site keeps it)
    // The columns the save writes, as the dialog read them.
    RecordSnapshot m_read{QStringLiteral("standorte"), {QStringLiteral("standort"), QStringLiteral("email")}};
};

extern TLocationEditForm* LocationEditForm;

// The dialog of the program, created on first use.
TLocationEditForm& LocationEditDialog();

// The site to edit, -1 for a new one; after an insert the new site's id.
extern int LocationEditID;
// Opens the mail addresses of a site (set by the window that keeps them); the "Mail Adressen"
// button is enabled only while it is set.
extern std::function<void(int siteId)> OpenSiteMailAddresses;

// Inside a write on `connection`: a new site of the system id and its first user, a copy of the
// creator's row (his rights flags and stored password: a hash is not bound to a site). Another site
// of the system with the name refuses ("Standort existiert bereits"), whether the check finds it or
// the unique key does (two workstations at one moment). The new site's id.
int InsertLocation(platform::Connection& connection, const QString& systemId, const QString& name, const QString& mail,
                   int creatorId);

// Sets the input, shows the dialog modally (made on its first use) and hands back
// its result.
int ShowLocationEditForm(int siteId);
