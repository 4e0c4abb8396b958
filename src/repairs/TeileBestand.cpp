#include "repairs/TeileBestand.h"

#include "repairs/RepairsUi.h"
#include "repairs/TeileBestand_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

int BestandMode = 2;
int BestandPartID = 0;
int BestandAmount = 0;
int BestandResultAmount = 0;
TTeileBestandForm* TeileBestandForm = nullptr;

std::vector<const platform::ResourceString*> teilebestand_ResourceStrings()
{
    return {KARVEX_TEILEBESTAND_STRINGS(KARVEX_RS_POINTER)};
}

TTeileBestandForm::TTeileBestandForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TeileBestandForm"));
    TeileBestandForm = this;
    auto* column = new QVBoxLayout(this);
    Label1 = named(new QLabel(this), "Label1");
    Label1->setTextFormat(Qt::PlainText);
    column->addWidget(Label1);
    auto* grid = new QGridLayout();
    ComboBox = named(new QComboBox(this), "ComboBox");
    Label2 = named(new QLabel(this), "Label2");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(MaxAmountDigits)), Edit1));
    grid->addWidget(ComboBox, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    column->addLayout(grid);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}

TTeileBestandForm::~TTeileBestandForm()
{
    if (TeileBestandForm == this)
        TeileBestandForm = nullptr;
}

TTeileBestandForm& TeileBestandDialog()
{
    if (!TeileBestandForm)
        new TTeileBestandForm(Karvex_MainForm);
    return *TeileBestandForm;
}

void TTeileBestandForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TTeileBestandForm::FormShow()
{
    ComboBox->clear();
    ComboBox->addItem(rsclearstock, 0);
    ComboBox->addItem(rsbookin, 1);
    ComboBox->addItem(rsbookout, 2);
    ComboBox->setCurrentIndex(2);
    ComboBox->setEnabled(false);
    Edit1->setText(QString::number(BestandAmount));
    Edit1->setEnabled(true);
    Edit1->setFocus();
    BitBtn2->setText(rsstockabort);
    setWindowTitle(rsbookoutpart);
    Label2->setText(rsstockamount);

    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.bestand from teile t")
            << QStringLiteral("where id = :SQLID");
    q.setParam(QStringLiteral("SQLID"), BestandPartID);
    q.open();
    Label1->setText(q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("bezeichnung")).asString());
    StatusBar->showMessage(rscurrentstock.text() + QStringLiteral(": ")
                           + (q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("bestand")).asString()));
}

void TTeileBestandForm::BitBtn1Click()
{
    if (Edit1->text().isEmpty()) {
        platform::interaction().showMessage(rsenteramount);
        Edit1->setFocus();
        return;
    }
    BestandResultAmount = Edit1->text().toInt();
    done(ResultOk);
}
