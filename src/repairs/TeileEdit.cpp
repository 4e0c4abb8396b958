/*
 * Implements the dialog that creates or edits one part (a teile row) of the current location,
 * chosen by the global TeileEditID, where 0 or less means a new part. Showing the dialog runs
 * FormShow, which clears the fields and has LoadPart fill the group box, the part's fields, its
 * supplier and its picture, keeping a snapshot of the row in m_read. Supplier and picture edits
 * stay in the dialog until OK, except removing a stored part's supplier, which is written at once.
 * The stock of a stored part is changed through the stock dialog. OK runs SavePart, which checks
 * the input, locks the read part, its group and its supplier inside RunWrite, then hands the
 * fields to StorePart, which inserts or updates the row.
 */
#include "repairs/TeileEdit.h"

#include "repairs/LieferantenList.h"
#include "repairs/RepairsUi.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit_resstrings.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Mnemonics.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A value of 0 or less means a new part; LoadPart then finds no row and leaves the fields empty.
int TeileEditID = -1;
// A value above 0 names the chosen supplier, while 0 and -1 both mean none. Only a value above 0
// is locked on save.
int TeileEditLieferantID = -1;
TTeileEditForm* TeileEditForm = nullptr;

std::vector<const platform::ResourceString*> teileedit_ResourceStrings()
{
    return {KARVEX_TEILEEDIT_STRINGS(KARVEX_RS_POINTER)};
}

// Builds up to three display lines: the address, the partner, and a contact line joining phone and
// mail. Empty lines are left out. For example, address "A", no partner, phone "123" and no mail
// give {"A", "Tel: 123"}.
QStringList SupplierDetailLines(const QString& adresse, const QString& partner, const QString& telefon,
                                const QString& mail)
{
    QString contact = telefon.isEmpty() ? QString() : QStringLiteral("Tel: ") + telefon;
    if (!mail.isEmpty())
        contact += QStringLiteral(" | Mail: ") + mail;
    QStringList lines;
    for (const QString& line : {adresse, partner, contact})
        if (!line.isEmpty())
            lines << line;
    return lines;
}

namespace {

// The lengths of the part's text columns.
constexpr int ManufacturerNumberLength = 100;

}  // namespace

TTeileEditForm::TTeileEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TeileEditForm"));
    TeileEditForm = this;
    ZQuery_Part.setName(QStringLiteral("ZQuery_Part"));

    auto* column = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    ToolButton_Lieferant = toolButton(bar, "ToolButton_Lieferant", QStyle::SP_DirOpenIcon);
    ToolButton_DelLieferant = toolButton(bar, "ToolButton_DelLieferant", QStyle::SP_DialogDiscardButton);
    ToolButton_Image = toolButton(bar, "ToolButton_Image", QStyle::SP_FileDialogContentsView);
    ToolButton_DelPicture = toolButton(bar, "ToolButton_DelPicture", DeleteIcon());
    ToolButton_Bestand = toolButton(bar, "ToolButton_Bestand", QStyle::SP_BrowserReload);
    for (QToolButton* b : {ToolButton_Lieferant, ToolButton_DelLieferant, ToolButton_Image, ToolButton_DelPicture,
                           ToolButton_Bestand})
        bar->addWidget(b);
    column->addWidget(bar);

    auto* fields = new QGridLayout();
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setMaximumHeight(80);
    ComboBox_PartGroup = named(new QComboBox(this), "ComboBox_PartGroup");
    platform::fitToContents(ComboBox_PartGroup);
    Edit_Lagerort = named(new QLineEdit(this), "Edit_Lagerort");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit1->setMaxLength(MaxNameLength);
    Edit2->setMaxLength(MaxNameLength);
    Edit_Lagerort->setMaxLength(MaxNameLength);
    // Whole numbers in range only, typed or pasted.
    Edit3->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(MaxStockDigits)), Edit3));
    CheckBox1 = named(new QCheckBox(this), "CheckBox1");
    CheckBox2 = named(new QCheckBox(this), "CheckBox2");
    // Rows 0 to 5 pair m_captions[i] with the input at the same index. SetTeileEditCaptions fills
    // the captions in this order, and the seventh caption goes beside the manufacturer number on
    // the supplier tab.
    QWidget* inputs[] = {Edit1, Edit2, Memo1, ComboBox_PartGroup, Edit_Lagerort, Edit3};
    for (int i = 0; i < 6; ++i) {
        m_captions[i] = new QLabel(this);
        fields->addWidget(m_captions[i], i, 0, Qt::AlignTop);
        fields->addWidget(inputs[i], i, 1);
    }
    // Row 5 is the stock row, so Label6 is the caption that colorStockLabel colours.
    Label6 = named(m_captions[5], "Label6");
    auto* flags = new QHBoxLayout();
    flags->addWidget(CheckBox1);
    flags->addWidget(CheckBox2);
    flags->addStretch(1);
    fields->addLayout(flags, 6, 1);
    column->addLayout(fields);

    // Tab 0 shows the supplier and tab 1 the picture; tab 1 is hidden whenever there is no
    // picture.
    PageControl = named(new QTabWidget(this), "PageControl");
    TabSheet1 = named(new QWidget(PageControl), "TabSheet1");
    TabSheet2 = named(new QWidget(PageControl), "TabSheet2");
    PageControl->addTab(TabSheet1, QString());
    PageControl->addTab(TabSheet2, QString());
    auto* supplier = new QGridLayout(TabSheet1);
    Label1 = plainLabel(TabSheet1, "Label1");
    platform::showsValue(*Label1);  // the supplier's name, not the caption of the address below it
    Memo2 = named(new QPlainTextEdit(TabSheet1), "Memo2");
    Memo2->setReadOnly(true);
    Memo2->setMaximumHeight(80);
    Edit4 = named(new QLineEdit(TabSheet1), "Edit4");
    Edit4->setMaxLength(ManufacturerNumberLength);
    m_captions[6] = new QLabel(TabSheet1);
    supplier->addWidget(Label1, 0, 0, 1, 2);
    supplier->addWidget(Memo2, 1, 0, 1, 2);
    supplier->addWidget(m_captions[6], 2, 0);
    supplier->addWidget(Edit4, 2, 1);
    auto* picture = new QVBoxLayout(TabSheet2);
    Image = named(new QLabel(TabSheet2), "Image");
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumSize(200, 140);
    picture->addWidget(Image);
    column->addWidget(PageControl, 1);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    resize(520, 600);

    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TTeileEditForm::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (m_unsaved.mayDiscard())
            done(ResultCancel);
    });
    connect(ToolButton_Lieferant, &QToolButton::clicked, this, guarded(this, &TTeileEditForm::ToolButton_LieferantClick));
    connect(ToolButton_DelLieferant, &QToolButton::clicked, this, guarded(this, &TTeileEditForm::ToolButton_DelLieferantClick));
    connect(ToolButton_Image, &QToolButton::clicked, this, guarded(this, &TTeileEditForm::ToolButton_ImageClick));
    connect(ToolButton_DelPicture, &QToolButton::clicked, this, guarded(this, &TTeileEditForm::ToolButton_DelPictureClick));
    connect(ToolButton_Bestand, &QToolButton::clicked, this, guarded(this, &TTeileEditForm::ToolButton_BestandClick));
    auto* pick = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(pick, &QShortcut::activated, this, guarded(this, &TTeileEditForm::ToolButton_LieferantClick));
    // QPlainTextEdit receives its mouse events on the viewport, so the filter is installed there.
    // Double clicks on the supplier details and on the stock field are handled in eventFilter.
    Memo2->viewport()->installEventFilter(this);
    Edit3->installEventFilter(this);
    // The supplier chosen in the picker and a picture loaded or removed are edits like typed ones.
    m_unsaved.watch([this] {
        // A new part starts with 0, a removed supplier leaves -1: both are none.
        return QString::number(TeileEditLieferantID > 0 ? TeileEditLieferantID : -1) + u'|'
               + QString::number(int(m_pictureChange)) + u'|'
               + QString::number(qHash(m_picture));
    });
}

TTeileEditForm::~TTeileEditForm()
{
    // Cleared only while the global still points at this instance.
    if (TeileEditForm == this)
        TeileEditForm = nullptr;
}

TTeileEditForm& TeileEditDialog()
{
    return OnFirstUse(TeileEditForm);
}

bool TTeileEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the double click. The stock field reacts only for a stored part, the
    // same condition under which LoadPart enables the stock button.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Memo2->viewport()) {
            RunGuarded([this] { ToolButton_LieferantClick(); });
            return true;
        }
        if (watched == Edit3 && TeileEditID > 0) {
            RunGuarded([this] { ToolButton_BestandClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTeileEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs before rememberShown, so the part it loads is the baseline for the discard
    // question.
    RunGuarded([this] { FormShow(); });
    m_unsaved.rememberShown(this);
}

void TTeileEditForm::reject()
{
    if (m_unsaved.mayDiscard())
        QDialog::reject();
}

void TTeileEditForm::FormShow()
{
    // Resets before loading: first tab, picture tab hidden, neutral stock caption and no supplier.
    PageControl->setCurrentIndex(0);
    PageControl->setTabVisible(1, false);
    colorStockLabel(0);
    TeileEditLieferantID = -1;
    SetTeileEditCaptions();
    ClearTeileEdit();
    LoadPart();
    // A stored part's stock changes only through the stock dialog, since StorePart's update never
    // writes bestand. A new part's stock is typed in and inserted.
    Edit3->setReadOnly(TeileEditID > 0);
    Edit1->setFocus();
}

void TTeileEditForm::SetTeileEditCaptions()
{
    // An ID of 0 or less titles the dialog as adding a part.
    setWindowTitle(TeileEditID <= 0 ? rsaddpart : rseditpart);
    BitBtn2->setText(rsabort);
    // Same order as the captions were placed in the constructor: six input rows, then the
    // manufacturer number.
    const platform::ResourceString* captions[] = {&rsname, &rsshorttext, &rsinfo, &rsgroup, &rsstorage, &rsstock,
                                                  &rsmanufacturerno};
    for (int i = 0; i < 7; ++i)
        m_captions[i]->setText(*captions[i]);
    PageControl->setTabText(0, rssupplier);
    PageControl->setTabText(1, rspicture);
    CheckBox1->setText(rspublic);
    CheckBox2->setText(rsspecial);
    ToolButton_Lieferant->setToolTip(rspicksupplier);
    ToolButton_DelLieferant->setToolTip(rsremovesupplier);
    ToolButton_Image->setToolTip(rsloadpicture);
    ToolButton_DelPicture->setToolTip(rsdeletepicture);
    ToolButton_Bestand->setToolTip(rsstockcorrection);
}

void TTeileEditForm::ClearTeileEdit()
{
    for (QLineEdit* e : {Edit1, Edit2, Edit_Lagerort, Edit3, Edit4})
        e->clear();
    Memo1->clear();
    Memo2->clear();
    Label1->clear();
    Image->clear();
    m_picture.clear();
    m_pictureChange = PictureChange::None;
    // A cleared dialog starts as public and not special.
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(false);
}

void TTeileEditForm::colorStockLabel(int stock)
{
    // Above 0 the caption is green and bold, below 0 red and bold, and at 0 it has the default
    // colour and normal weight. For example, -2 gives red bold.
    platform::setTextColor(Label6, stock > 0 ? QColor(0, 128, 0) : stock < 0 ? QColor(255, 0, 0) : QColor());
    QFont font = Label6->font();
    font.setBold(stock != 0);
    Label6->setFont(font);
}

void TTeileEditForm::showSupplier(const platform::DataSet& row)
{
    auto text = [&row](const char* field) {
        return row.isEmpty() ? QString() : row.fieldByName(QLatin1String(field)).asString();
    };
    // Serves two row shapes: the part query names the supplier column lieferant, the supplier
    // query calls it name, and fieldIndex tells them apart. An empty row empties both widgets.
    Label1->setText(text(row.fieldIndex(QStringLiteral("lieferant")) >= 0 ? "lieferant" : "name"));
    Memo2->setPlainText(SupplierDetailLines(text("adresse"), text("partner"), text("telefon"), text("mail"))
                            .join(u'\n'));
}

void TTeileEditForm::showPicture(const QByteArray& jpeg)
{
    QPixmap pixmap;
    pixmap.loadFromData(jpeg);
    // Data that cannot be decoded leaves the label empty. Otherwise the picture is scaled to the
    // label's size, at least 200 x 140, keeping its aspect ratio.
    Image->setPixmap(pixmap.isNull() ? QPixmap()
                                     : pixmap.scaled(Image->size().expandedTo(QSize(200, 140)), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
}

void TTeileEditForm::LoadPart()
{
    ComboBox_PartGroup->clear();
    // An empty first entry with code 0 stands for no group; SavePart refuses that entry.
    ComboBox_PartGroup->addItem(QString(), 0);
    platform::Query groups(&DataModul->ZConnection);
    // Lists only the groups of the current location, sorted by name.
    groups.sql() << QStringLiteral("select pg.id as pgid, pg.bezeichnung from teilegroups pg")
                 << QStringLiteral("where locid = :locid") << QStringLiteral("order by bezeichnung");
    groups.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    groups.open();
    for (groups.first(); !groups.eof(); groups.next())
        ComboBox_PartGroup->addItem(groups.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                    groups.fieldByName(QStringLiteral("pgid")).asInteger());

    platform::Query& q = ZQuery_Part;
    q.close();
    q.setConnection(&DataModul->ZConnection);
    q.sql().clear();
    // Left joins keep parts that have no supplier or group; those columns then come back empty.
    q.sql() << QStringLiteral("select t.id as tid, t.partgroup, pg.bezeichnung as groupname, t.bezeichnung, t.kurztext,")
            << QStringLiteral("t.info, t.lagerort, t.image, t.public, t.expert, t.bestand, t.hersteller_nr, t.lieferant_id,")
            << QStringLiteral("l.name as lieferant, l.adresse, l.partner, l.telefon, l.mail")
            << QStringLiteral("from teile t")
            << QStringLiteral("left join lieferanten l on t.lieferant_id = l.id")
            << QStringLiteral("left join teilegroups pg on t.partgroup = pg.id")
            << QStringLiteral("where t.id = :SQLID");
    q.setParam(QStringLiteral("SQLID"), TeileEditID);
    q.open();
    const bool found = !q.isEmpty();
    // The row read here is the snapshot that SavePart and the supplier removal compare against
    // under the lock.
    if (found)
        m_read.take(q, TeileEditID);
    else
        m_read.clear();
    // With no row, every text reads as empty and every number as 0, so a new part shows stock 0
    // and no supplier.
    auto text = [&](const char* field) { return found ? q.fieldByName(QLatin1String(field)).asString() : QString(); };
    auto number = [&](const char* field) { return found ? q.fieldByName(QLatin1String(field)).asInteger() : 0; };
    Edit1->setText(text("bezeichnung"));
    Edit2->setText(text("kurztext"));
    Edit3->setText(QString::number(number("bestand")));
    Edit_Lagerort->setText(text("lagerort"));
    Edit4->setText(text("hersteller_nr"));
    Memo1->setPlainText(text("info"));
    colorStockLabel(number("bestand"));
    TeileEditLieferantID = number("lieferant_id");
    showSupplier(q);
    SetSupplierButtons();
    if (number("partgroup") > 0) {
        // The group is found by its name in the box, taking the first entry with that text. No
        // group, or a name not in the box, leaves the empty entry.
        const int entry = ComboBox_PartGroup->findText(text("groupname"));
        if (entry >= 0)
            ComboBox_PartGroup->setCurrentIndex(entry);
    }
    // A NULL image means no picture: loading is offered, deleting is not, and the picture tab
    // stays hidden.
    const bool hasPicture = found && !q.fieldByName(QStringLiteral("image")).isNull();
    if (hasPicture) {
        WaitCursor busy;
        showPicture(q.fieldByName(QStringLiteral("image")).asBytes());
    } else {
        Image->clear();
    }
    ToolButton_Image->setEnabled(!hasPicture);
    ToolButton_DelPicture->setEnabled(hasPicture);
    PageControl->setTabVisible(1, hasPicture);
    if (found) {
        CheckBox1->setChecked(number("public") == 1);
        CheckBox2->setChecked(number("expert") == 1);
    }
    // An ID of -1 ticks public. A stored part takes its flags from public and expert being 1.
    if (TeileEditID == -1)
        CheckBox1->setChecked(true);
    ToolButton_Bestand->setEnabled(TeileEditID > 0);
}

void TTeileEditForm::SetSupplierButtons()
{
    // Exactly one of the two buttons is enabled: pick when there is no supplier, remove when there
    // is one.
    ToolButton_Lieferant->setEnabled(TeileEditLieferantID <= 0);
    ToolButton_DelLieferant->setEnabled(TeileEditLieferantID > 0);
}

void TTeileEditForm::ToolButton_LieferantClick()
{
    // Mode 1 is the supplier list's picking protocol; only ResultPicked sets the supplier.
    LieferantenListMode = 1;
    if (platform::interaction().execDialog(LieferantenListDialog()) == TLieferantenListForm::ResultPicked) {
        TeileEditLieferantID = LieferantenListResultID;
        // The choice is kept only in the dialog until save. The supplier's row is read just to
        // show its name and details.
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("select name, partner, telefon, mail, adresse from lieferanten")
                << QStringLiteral("where id = :LieferantID");
        q.setParam(QStringLiteral("LieferantID"), TeileEditLieferantID);
        q.open();
        showSupplier(q);
    }
    // Also refreshed after a cancelled pick.
    SetSupplierButtons();
}

void TTeileEditForm::ToolButton_DelLieferantClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    // Dropping the supplier from the dialog is shared by both cases. For a stored part it runs
    // through writtenAtOnce.
    const auto dropSupplier = [this] {
        TeileEditLieferantID = -1;
        Label1->clear();
        Memo2->clear();
    };
    if (TeileEditID <= 0) {
        // A new part has no row yet: its supplier is simply dropped from the dialog.
        dropSupplier();
    } else {
        // For a stored part the removal is written at once: the row is compared with m_read under
        // its lock, lieferant_id is set to -1, and then keepWritten is called.
        const bool removed = RunWrite([this] {
            m_read.lockUnchanged(rspartgone);
            platform::Query update(&DataModul->ZConnection);
            update.sql() << QStringLiteral("update teile set") << QStringLiteral("lieferant_id = :lieferant_id")
                         << QStringLiteral("where id = :tid");
            update.setParam(QStringLiteral("lieferant_id"), -1);
            update.setParam(QStringLiteral("tid"), TeileEditID);
            update.execSql();
            m_read.keepWritten();
        });
        // If a part that still exists failed the comparison, the part is reloaded as stored now. A
        // vanished part or any other failure leaves the dialog unchanged.
        if (!removed) {
            if (m_read.refused() && !m_read.gone()) {
                showStoredPart();
                m_unsaved.remember();  // what is stored now is what the window holds
            }
            return;
        }
        // Written at once: the dialog's own change does not refuse its save, nor is it unsaved.
        m_read.adoptWritten();
        m_unsaved.writtenAtOnce(dropSupplier);
    }
    SetSupplierButtons();
}

void TTeileEditForm::ToolButton_ImageClick()
{
    // Offers only .jpg files, starting in the pictures folder.
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExtension = QStringLiteral("jpg");
    request.filter = rspicturefiles.text() + QStringLiteral(" (*.jpg) |*.jpg");
    request.startFolder = platform::picturesFolder();
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    if (!chosen.accepted)
        return;
    QFile file(chosen.path);
    // A file that cannot be opened gives no bytes, which fail to decode below and raise the same
    // warning as a file that is not a picture.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is read from the content before decoding. A JPEG is kept byte for byte; any other
    // readable picture is re-encoded as JPEG.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) {
        platform::interaction().warning(rsnopicture);
        return;
    }
    if (format == "jpeg") {
        m_picture = bytes;
    } else {
        // Stored as a JPEG whatever the file was.
        QBuffer jpeg(&m_picture);
        jpeg.open(QIODevice::WriteOnly);
        image.save(&jpeg, "JPEG");
    }
    // Marked Loaded, so values() passes m_picture on and StorePart writes the image column.
    m_pictureChange = PictureChange::Loaded;
    showPicture(m_picture);
    PageControl->setTabVisible(1, true);
    PageControl->setCurrentIndex(1);
    ToolButton_Image->setEnabled(false);
    ToolButton_DelPicture->setEnabled(true);
}

void TTeileEditForm::ToolButton_DelPictureClick()
{
    Image->clear();
    m_picture.clear();
    // Removed still sets writeImage, now with empty bytes, so StorePart clears the image parameter
    // instead of leaving the column untouched.
    m_pictureChange = PictureChange::Removed;
    ToolButton_DelPicture->setEnabled(false);
    ToolButton_Image->setEnabled(true);
    PageControl->setCurrentIndex(0);
    PageControl->setTabVisible(1, false);
}

void TTeileEditForm::ToolButton_BestandClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    if (TeileEditID <= 0)
        return;
    // Sets the stock dialog's opening protocol: this part, in mode 1, where the dialog writes the
    // correction itself.
    BestandPartID = TeileEditID;
    BestandMode = 1;
    if (platform::interaction().execDialog(TeileBestandDialog()) == TTeileBestandForm::ResultOk) {
        // Shows the stock as read back after the correction.
        Edit3->setText(QString::number(BestandNewStock));
        colorStockLabel(BestandNewStock);
    }
}

void TTeileEditForm::BitBtn1Click()
{
    SavePart();
}

void TTeileEditForm::SavePart()
{
    // After the right check, the name and group checks each warn and put the focus on the field
    // concerned.
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Interaction& ui = platform::interaction();
    if (Edit1->text().trimmed().isEmpty()) {
        ui.warning(rsenterpartname);
        Edit1->setFocus();
        return;
    }
    if (ComboBox_PartGroup->currentIndex() <= 0) {
        ui.warning(rschoosegroup);
        ComboBox_PartGroup->setFocus();
        return;
    }
    // The code attached to the chosen group entry.
    const int group = SelectedCode(ComboBox_PartGroup);
    const bool isNew = TeileEditID <= 0;
    bool storing = false;
    // Inside the write, an existing part must still match m_read, and the chosen group and
    // supplier rows are locked and must still exist. Only then is storing set and the part
    // inserted or updated.
    const bool saved = RunWrite([&] {
        // The part as the dialog read it, and what it refers to, as they are now.
        if (!isNew)
            m_read.lockUnchanged(rspartgone);
        LockRowOrRefuse(QStringLiteral("teilegroups"), group, rsgroupgone);
        if (TeileEditLieferantID > 0)
            LockRowOrRefuse(QStringLiteral("lieferanten"), TeileEditLieferantID, rssuppliergone);
        storing = true;
        if (isNew)
            InsertPart();
        else
            UpdatePart();
    });
    if (saved) {
        done(ResultOk);
        return;
    }
    // A failed insert resets TeileEditID to -1, so a retry inserts again instead of updating.
    if (isNew)
        TeileEditID = -1;
    // If a part that still exists failed the comparison, it is reloaded. A failure after storing
    // had started, for example a name already taken, puts the focus back on the name.
    if (m_read.refused() && !m_read.gone()) {
        showStoredPart();
        m_unsaved.remember();  // what is stored now is what the window holds
    }
    else if (storing)
        Edit1->setFocus();
}

void TTeileEditForm::showStoredPart()
{
    ClearTeileEdit();
    LoadPart();
}

// writeImage is set for both Loaded and Removed, but image holds bytes only for Loaded, so Removed
// sends empty bytes.
PartValues TTeileEditForm::values() const
{
    PartValues v;
    v.locid = AppConfig.LocationId;
    v.bezeichnung = Edit1->text();
    v.kurztext = Edit2->text();
    v.info = Memo1->toPlainText();
    v.lagerort = Edit_Lagerort->text();
    v.herstellerNr = Edit4->text();
    v.isPublic = CheckBox1->isChecked();
    v.expert = CheckBox2->isChecked();
    // An empty stock edit counts as 0.
    v.bestand = Edit3->text().toInt();
    v.lieferantId = TeileEditLieferantID;
    v.partgroup = SelectedCode(ComboBox_PartGroup);
    v.writeImage = m_pictureChange != PictureChange::None;
    if (m_pictureChange == PictureChange::Loaded)
        v.image = m_picture;
    return v;
}

void TTeileEditForm::InsertPart()
{
    // StorePart with -1 inserts and returns the new id, which becomes TeileEditID.
    TeileEditID = StorePart(DataModul->ZConnection, -1, values());
}

void TTeileEditForm::UpdatePart()
{
    StorePart(DataModul->ZConnection, TeileEditID, values());
}

// With id 0 or less, writes a new row including locid and bestand. With a positive id, updates
// that row without touching locid or bestand. The name must be free within the location apart from
// the row itself. Returns the new or the given id.
int StorePart(platform::Connection& c, int id, const PartValues& v)
{
    RequireFreeName(c, QStringLiteral("teile"), QStringLiteral("bezeichnung"), v.locid, v.bezeichnung, id, rsrecordexists);
    const bool isNew = id <= 0;
    platform::Query q(&c);
    if (isNew) {
        q.sql() << QStringLiteral("insert into teile")
                << QStringLiteral("(locid, bezeichnung, kurztext, info, lagerort, image, public, expert, bestand, hersteller_nr, lieferant_id, partgroup)")
                << QStringLiteral("values (:locid, :bezeichnung, :kurztext, :info, :lagerort, :image, :public, :expert, :bestand,")
                << QStringLiteral(":hersteller_nr, :lieferant_id, :partgroup)");
        q.setParam(QStringLiteral("locid"), v.locid);
        q.setParam(QStringLiteral("bestand"), v.bestand);
    } else {
        q.sql() << QStringLiteral("update teile set")
                << QStringLiteral("bezeichnung = :bezeichnung, kurztext = :kurztext, info = :info,");
        // On update the image column is written only when the picture changed; the insert always
        // binds it.
        if (v.writeImage)
            q.sql() << QStringLiteral("image = :image,");
        q.sql() << QStringLiteral("public = :public, expert = :expert, partgroup = :partgroup, hersteller_nr = :hersteller_nr,")
                << QStringLiteral("lieferant_id = :lieferant_id, lagerort = :lagerort")
                << QStringLiteral("where id = :SQLID");
        q.setParam(QStringLiteral("SQLID"), id);
    }
    q.setParam(QStringLiteral("bezeichnung"), v.bezeichnung);
    q.setParam(QStringLiteral("kurztext"), v.kurztext);
    q.setParam(QStringLiteral("info"), v.info);
    q.setParam(QStringLiteral("lagerort"), v.lagerort);
    if (isNew || v.writeImage) {
        // Empty bytes clear the parameter; any other bytes are bound as a blob.
        if (v.image.isEmpty())
            q.paramByName(QStringLiteral("image")).clear();
        else
            q.paramByName(QStringLiteral("image")).setAsBlob(v.image);
    }
    q.setParam(QStringLiteral("public"), v.isPublic ? 1 : 0);
    q.setParam(QStringLiteral("expert"), v.expert ? 1 : 0);
    q.setParam(QStringLiteral("hersteller_nr"), v.herstellerNr);
    q.setParam(QStringLiteral("lieferant_id"), v.lieferantId);
    q.setParam(QStringLiteral("partgroup"), v.partgroup);
    // A clash reported here uses rsrecordexists, the same message as the name check above.
    ExecUnique(q, rsrecordexists);
    // LAST_INSERT_ID() on the same connection gives the id of the row just inserted. An update
    // returns the id it was given; for example, 12 returns 12.
    return isNew ? c.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt() : id;
}
