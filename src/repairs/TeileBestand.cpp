/*
 * Implements a modal dialog that either corrects a part's stock in the teile table or only asks
 * for an amount, depending on the global BestandMode that callers set before opening it. Showing
 * the dialog runs FormShow, which fills the correction box, sets the captions for the mode and
 * loads the part's name and stock, keeping a snapshot of that stock. OK leads to
 * CheckBestandInput. In mode 1 it runs UpdateBestand inside RunWrite, which locks the row, applies
 * the correction relative to the stored value and reads the new stock back into BestandNewStock.
 * In mode 2 it only puts the entered number into BestandResultAmount. Cancel, Escape and closing
 * first ask m_unsaved whether edits may be discarded.
 */
#include "repairs/TeileBestand.h"

#include "repairs/RepairsUi.h"
#include "repairs/TeileBestand_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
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

// Starts at 2, so a dialog opened before any caller set the mode only asks for an amount and
// writes nothing.
int BestandMode = 2;
int BestandPartID = 0;
int BestandNewStock = 0;
int BestandAmount = 0;
int BestandResultAmount = 0;
// Set by the constructor and cleared by the destructor, but only while it still points at this
// instance.
TTeileBestandForm* TeileBestandForm = nullptr;

std::vector<const platform::ResourceString*> teilebestand_ResourceStrings()
{
    // Expands the string list with KARVEX_RS_POINTER, giving one entry per declared string in list
    // order.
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
    platform::fitToContents(ComboBox);
    Label2 = named(new QLabel(this), "Label2");
    Edit1 = named(new QLineEdit(this), "Edit1");
    // Only digits are accepted, up to MaxAmountDigits of them, so any accepted text (999999999 at
    // most) converts with toInt. An empty text also passes and is refused on OK unless the stock
    // is being cleared.
    Edit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(MaxAmountDigits)), Edit1));
    grid->addWidget(ComboBox, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    column->addLayout(grid);
    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TTeileBestandForm::BitBtn1Click));
    // Fires on every index change, including the ones FormShow causes while refilling the box.
    connect(ComboBox, &QComboBox::currentIndexChanged, this, [this] { ComboBoxChange(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
}

TTeileBestandForm::~TTeileBestandForm()
{
    if (TeileBestandForm == this)
        TeileBestandForm = nullptr;
}

TTeileBestandForm& TeileBestandDialog()
{
    return OnFirstUse(TeileBestandForm);
}

void TTeileBestandForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs before rememberShown, so the values it fills in are taken as the unedited
    // state rather than as edits.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

// Escape and the close button go through the same discard question as the cancel button.
void TTeileBestandForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TTeileBestandForm::FormShow()
{
    ComboBox->clear();
    // Entries are added in code order 0, 1, 2, so each code equals its index and BookIn or BookOut
    // can be passed straight to setCurrentIndex. Adding the first entry makes it current, which
    // runs ComboBoxChange with ClearStock and disables Edit1; that is why Edit1 is enabled
    // explicitly below.
    ComboBox->addItem(rsclearstock, ClearStock);
    ComboBox->addItem(rsbookin, BookIn);
    ComboBox->addItem(rsbookout, BookOut);
    Edit1->setEnabled(true);
    // Mode 1 lets the user pick a correction and starts with an empty amount. Any other mode fixes
    // the box on BookOut and prefills BestandAmount; for example, 4 shows as "4".
    if (BestandMode == 1) {
        ComboBox->setCurrentIndex(BookIn);
        ComboBox->setEnabled(true);
        Edit1->clear();
    } else {
        ComboBox->setCurrentIndex(BookOut);
        ComboBox->setEnabled(false);
        Edit1->setText(QString::number(BestandAmount));
    }
    Edit1->setFocus();
    SetBestandCaptions();
    LoadBestandPart();
}

void TTeileBestandForm::SetBestandCaptions()
{
    BitBtn2->setText(rsstockabort);
    setWindowTitle(BestandMode == 1 ? rscorrectstock : rsbookoutpart);
    Label2->setText(BestandMode == 1 ? rscorrection : rsstockamount);
}

void TTeileBestandForm::LoadBestandPart()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.bestand from teile t")
            << QStringLiteral("where id = :SQLID");
    q.setParam(QStringLiteral("SQLID"), BestandPartID);
    q.open();
    Label1->setText(q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("bezeichnung")).asString());
    // The stock text is kept for the clearing question and the status bar. An unknown part leaves
    // both empty and clears the snapshot.
    m_shownStockText = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("bestand")).asString();
    if (q.isEmpty())
        m_shownStock.clear();
    else
        m_shownStock.take(q, BestandPartID);
    StatusBar->showMessage(rscurrentstock.text() + QStringLiteral(": ") + m_shownStockText);
}

void TTeileBestandForm::ComboBoxChange()
{
    // Clearing needs no amount, so the field is emptied and locked.
    const bool clear = ComboBox->currentData().toInt() == ClearStock;
    if (clear)
        Edit1->clear();
    Edit1->setEnabled(!clear);
}

void TTeileBestandForm::BitBtn1Click()
{
    CheckBestandInput();
}

void TTeileBestandForm::CheckBestandInput()
{
    // The correction writes the stock; the booking amount of an order only hands it back.
    if (BestandMode == 1 && !RequireRight(&TUser::rpartse))
        return;
    const bool clear = ComboBox->currentData().toInt() == ClearStock;
    // An empty amount is refused for booking in or out. Clearing goes on without an amount but
    // must be confirmed with the part's name and the stock as shown.
    if (!clear && Edit1->text().isEmpty()) {
        platform::interaction().warning(rsenteramount);
        Edit1->setFocus();
        return;
    }
    if (clear && !platform::interaction().confirm(rsreallyclearstock.text().arg(Label1->text(), m_shownStockText)))
        return;
    if (BestandMode == 1) {
        bool gone = false;
        // gone records whether UpdateBestand found the part missing, so the outcomes can be told
        // apart after RunWrite reports failure. A vanished part ends the dialog with ResultCancel.
        // A refused snapshot comparison reloads the current stock and keeps the dialog open. Any
        // other failure leaves the dialog as it is.
        const bool booked = RunWrite([&] {
            gone = !UpdateBestand();
            if (gone)
                throw StaleRecord(rsstockpartgone);
        });
        if (booked)
            done(ResultOk);
        else if (gone)
            done(ResultCancel);
        else if (m_shownStock.refused())
            LoadBestandPart();  // the stock as it is now
        return;
    }
    // Mode 2 writes nothing; the caller reads the amount from BestandResultAmount after ResultOk.
    BestandResultAmount = Edit1->text().toInt();
    done(ResultOk);
}

bool TTeileBestandForm::UpdateBestand()
{
    platform::Query part(&DataModul->ZConnection);
    // for update locks the row before the snapshot comparison and the update below, so both act on
    // the same stored stock.
    part.sql() << QStringLiteral("select id from teile where id = :SQLID for update");
    part.setParam(QStringLiteral("SQLID"), BestandPartID);
    part.open();
    if (part.isEmpty())
        return false;
    // Clearing takes away the stock the question named, not one booked meanwhile.
    if (ComboBox->currentData().toInt() == ClearStock)
        m_shownStock.lockUnchanged(rsstockpartgone, rsstockchangedsinceasked);
    platform::Query update(&DataModul->ZConnection);
    update.sql() << QStringLiteral("update teile set");
    // Booking is relative to the stored value, with NULL taken as 0. A stored 5 and an entry of 3
    // give 8 when booking in and 2 when booking out. Clearing sets 0 whatever is stored.
    switch (ComboBox->currentData().toInt()) {
    case ClearStock: update.sql() << QStringLiteral("bestand = 0"); break;
    case BookIn: update.sql() << QStringLiteral("bestand = coalesce(bestand, 0) + :NewBestand"); break;
    default: update.sql() << QStringLiteral("bestand = coalesce(bestand, 0) - :NewBestand"); break;
    }
    update.sql() << QStringLiteral("where id = :SQLID");
    // Only the booking statements contain :NewBestand; the clearing statement has no such
    // parameter to set.
    if (update.findParam(QStringLiteral("NewBestand")))
        update.setParam(QStringLiteral("NewBestand"), Edit1->text().toInt());
    update.setParam(QStringLiteral("SQLID"), BestandPartID);
    update.execSql();

    // The stock is read back rather than computed, so BestandNewStock includes bookings that other
    // workstations made before the lock.
    platform::Query stock(&DataModul->ZConnection);
    stock.sql() << QStringLiteral("select bestand from teile where id = :SQLID");
    stock.setParam(QStringLiteral("SQLID"), BestandPartID);
    stock.open();
    if (stock.isEmpty())
        return false;
    BestandNewStock = stock.fieldByName(QStringLiteral("bestand")).asInteger();
    return true;
}
