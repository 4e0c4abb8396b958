/*
 * Builds the about dialog: the application's window icon at 48 by 48 pixels on the left, a column
 * with the product name, the version and the description beside it, and an OK button below that
 * accepts the dialog. The global pointer stays null until main creates the dialog, and the menu
 * handler shows it only once that pointer is set.
 */
#include "updater/ABOUT.h"

#include "updater/UpdriftStrings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(rsaboutcaption);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    ProductName = new QLabel(QStringLiteral("Updrift"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    // The name is drawn bold at 1.4 times the label's own font size, so a 10-point font becomes 14
    // points.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    ProductName->setFont(bold);
    Version = new QLabel(rsaboutversion, this);
    Version->setObjectName(QStringLiteral("Version"));
    Comments = new QLabel(rsaboutdescription, this);
    Comments->setObjectName(QStringLiteral("Comments"));
    OKButton = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    connect(OKButton, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Comments);
    auto* row = new QHBoxLayout;
    row->addWidget(ProgramIcon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OKButton);
}
