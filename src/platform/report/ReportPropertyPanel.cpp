/*
 * Builds the form of editors for whatever the report designer has selected: a report object, a
 * band, or the template's page setup. showTarget throws the previous form away and fills a new
 * one. Each editor writes its value straight into the model item it captured by reference, then
 * emits changed with its own object name; band and page edits also emit geometryChanged. Because
 * editors hold references into the model, the form has to be rebuilt through showTarget whenever
 * the shown item may go away. Small helpers at the top make spin boxes, text fields and colour
 * fields with fixed object names.
 */
#include "ReportPropertyPanel.h"

#include "ReportDesignCanvas.h"
#include "ReportStrings.h"

#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QPushButton>
#include <QToolButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <functional>

namespace platform::report {

namespace {

// Spin boxes step 0.1 with two or more decimals and 0.5 otherwise. With keyboard tracking off,
// valueChanged arrives when typing is finished rather than on every keystroke, so the model never
// receives half-typed numbers.
QDoubleSpinBox* doubleBox(QWidget* parent, const char* name, double value, double min, double max, int decimals = 1)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setSingleStep(decimals > 1 ? 0.1 : 0.5);
    box->setValue(value);
    box->setKeyboardTracking(false);
    return box;
}

// A one-line value as long as it is: the field shows its start, the tool tip all of it.
QLineEdit* valueEdit(QWidget* parent, const char* name, const QString& value)
{
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(value);
    // Keeps the tool tip in step with edits, so the whole value stays readable after it changes.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) { edit->setToolTip(text); });
    return edit;
}

// The text editor grows with its text, up to 30 lines, so a long text is read whole.
class GrowingTextEdit : public QPlainTextEdit {
public:
    GrowingTextEdit(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent)
    {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Each text change refits the height, and the first fit runs here for the initial text.
        connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fit);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // Only a width change alters the wrapping; ignoring height changes also keeps the height
        // set by fit from starting another fit.
        if (event->size().width() != event->oldSize().width())
            fit();
    }

private:
    void fit()
    {
        const int margin = int(document()->documentMargin());
        // The wrapping width is the viewport minus the document margin on both sides, and at least
        // 1, so an editor that is not yet shown still measures.
        const int width = std::max(1, viewport()->width() - 2 * margin);
        const int textHeight =
            fontMetrics().boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, toPlainText() + u'x').height();
        // One spare line is added and the count clamped to 3..30: text measuring five line
        // spacings gets six lines, and an empty text gets three.
        const int lines = std::clamp(textHeight / std::max(1, fontMetrics().lineSpacing()) + 1, 3, 30);
        // The fixed height adds the margin and frame on both sides to the line heights.
        setFixedHeight(lines * fontMetrics().lineSpacing() + 2 * margin + 2 * frameWidth());
    }
};

QString colorText(const QColor& color)
{
    // Opaque colours give "#rrggbb", translucent ones "#aarrggbb", and an invalid colour gives an
    // empty string.
    return color.isValid() ? color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString();
}

// A colour as "#rrggbb" text (readable in tests and the same on every desktop) with a button
// that chooses it in the colour dialog.
QWidget* colorEdit(QWidget* parent, const char* name, const QColor& color, bool allowNone,
                   std::function<void(const QColor&)> apply)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QLatin1String(name));
    edit->setText(colorText(color));
    edit->setPlaceholderText(allowNone ? QStringLiteral("—") : QStringLiteral("#000000"));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, allowNone, apply] {
        const QString text = edit->text().trimmed();
        // An empty field means an invalid colour only where that is allowed; elsewhere it is
        // ignored like any other unreadable text.
        if (text.isEmpty() && allowNone) {
            apply(QColor());
            return;
        }
        // Only text starting with # is parsed; anything invalid leaves the model unchanged and the
        // field as typed.
        const QColor c = text.startsWith(u'#') ? QColor::fromString(text) : QColor();
        if (c.isValid())
            apply(c);
    });
    auto* choose = new QToolButton(row);
    choose->setObjectName(QLatin1String(name) + QStringLiteral("Choose"));
    choose->setText(QStringLiteral("…"));
    choose->setToolTip(rspropchoosecolor.text());
    QObject::connect(choose, &QToolButton::clicked, edit, [edit, allowNone, apply] {
        // The dialog starts from the field's current text, and it offers the alpha channel only
        // for colours that may also be left empty.
        QColorDialog dialog(QColor::fromString(edit->text().trimmed()), edit->window());
        dialog.setObjectName("ColorDialog");
        dialog.setOption(QColorDialog::ShowAlphaChannel, allowNone);
        // A cancelled dialog or an invalid choice changes neither the field nor the model.
        if (interaction().execDialog(dialog) != QDialog::Accepted || !dialog.currentColor().isValid())
            return;
        edit->setText(colorText(dialog.currentColor()));
        apply(dialog.currentColor());
    });
    layout->addWidget(edit, 1);
    layout->addWidget(choose);
    return row;
}

}  // namespace

ReportPropertyPanel::ReportPropertyPanel(ReportTemplate& report, QWidget* parent) : QWidget(parent), m_report(report)
{
    setObjectName("PropertyPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The stretch stays last, below the body that clear inserts at index 0, so the form sits at
    // the top.
    layout->addStretch();
    // With nothing selected, the panel starts with the page setup.
    showTarget(nullptr, nullptr);
}

// Emits changed with the object name of the editor whose signal led here, e.g. "propX" for the
// left spin box, or an empty name when no signal called it.
void ReportPropertyPanel::announceChange()
{
    // The editor that sent the edit names the property.
    Q_EMIT changed(sender() ? sender()->objectName() : QString());
}

void ReportPropertyPanel::clear()
{
    // The old body may be the sender of the signal that led here, and its
    // editors refer to objects that may be gone: silence them (a focused
    // editor would report "editing finished" when hidden), then let them go.
    if (m_body) {
        for (QWidget* editor : m_body->findChildren<QWidget*>())
            editor->blockSignals(true);
        // Taking the body out of the layout and off its parent at once removes it from the panel's
        // size and children, while deleteLater defers the deletion until control is back in the
        // event loop.
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    m_form = new QFormLayout(m_body);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Both pointers belonged to the old form; resetting them makes insertIntoText refuse until a
    // text object is shown again.
    m_textEdit = nullptr;
    m_object = nullptr;
    // Index 0 puts the new body above the constructor's stretch.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_body);
}

void ReportPropertyPanel::showTarget(Band* band, ReportObject* object)
{
    clear();
    // An object takes precedence over its band; with neither, the page setup is shown.
    if (object)
        buildObject(*object);
    else if (band)
        buildBand(*band);
    else
        buildPage();
    // Every editor at its full height; the panel scrolls instead of squeezing them.
    m_body->setMinimumHeight(m_body->sizeHint().height());
    // Asks the enclosing layout to respect the new minimum height.
    updateGeometry();
}

bool ReportPropertyPanel::insertIntoText(const QString& text)
{
    // Only a form built for a text object has a text editor.
    if (!m_textEdit)
        return false;
    m_textEdit->insertPlainText(text);
    // Focus returns to the text so typing continues after the insertion.
    m_textEdit->setFocus();
    return true;
}

void ReportPropertyPanel::buildObject(ReportObject& o)
{
    m_object = &o;
    QWidget* w = m_body;
    // The add helpers capture locals by reference, which holds only because they run during this
    // call. The slots they connect copy apply and changed but refer to the object itself, so the
    // object must outlive this form.
    auto changed = [this] { announceChange(); };
    auto addDouble = [&](const QString& label, const char* name, double value, double min, double max,
                         std::function<void(double)> apply, int decimals = 1) {
        QDoubleSpinBox* box = doubleBox(w, name, value, min, max, decimals);
        connect(box, &QDoubleSpinBox::valueChanged, this, [apply, changed](double v) {
            apply(v);
            changed();
        });
        m_form->addRow(label, box);
    };
    auto addCheck = [&](const QString& label, const char* name, bool value, std::function<void(bool)> apply) {
        auto* box = new QCheckBox(label, w);
        box->setObjectName(QLatin1String(name));
        box->setChecked(value);
        connect(box, &QCheckBox::toggled, this, [apply, changed](bool v) {
            apply(v);
            changed();
        });
        m_form->addRow(QString(), box);
    };
    auto addColor = [&](const QString& label, const char* name, const QColor& value, bool allowNone,
                        std::function<void(const QColor&)> apply) {
        m_form->addRow(label, colorEdit(w, name, value, allowNone, [apply, changed](const QColor& c) {
                           apply(c);
                           changed();
                       }));
    };

    auto* name = valueEdit(w, "propName", o.name);
    connect(name, &QLineEdit::editingFinished, this, [&o, name, changed] {
        // Names are trimmed and cut to 100 characters, and are written only when editing is
        // finished, not per keystroke.
        o.name = name->text().trimmed().left(100);
        changed();
    });
    m_form->addRow(rspropname.text(), name);
    const double limit = MaxPageLength;
    addDouble(rspropleft, "propX", o.rect.x(), -limit, limit, [&o](double v) { o.rect.moveLeft(v); });
    addDouble(rsproptop, "propY", o.rect.y(), -limit, limit, [&o](double v) { o.rect.moveTop(v); });
    // Lines may have negative width and height; other objects keep sizes from 0 up. Positions
    // range over MaxPageLength on either side of zero.
    const double minSize = o.type == ObjectType::Line ? -limit : 0.0;
    addDouble(rspropwidth, "propW", o.rect.width(), minSize, limit, [&o](double v) { o.rect.setWidth(v); });
    addDouble(rspropheight, "propH", o.rect.height(), minSize, limit, [&o](double v) { o.rect.setHeight(v); });

    if (o.type == ObjectType::Text) {
        m_textEdit = new GrowingTextEdit(o.text, w);
        m_textEdit->setObjectName("propText");
        connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this, &o, changed] {
            // The stored text is cut to MaxTextLength, though the editor still shows all that was
            // typed.
            o.text = m_textEdit->toPlainText().left(MaxTextLength);
            changed();
        });
        m_form->addRow(rsproptext.text(), m_textEdit);
        auto* font = new QFontComboBox(w);
        font->setObjectName("propFont");
        font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        font->setMinimumContentsLength(8);
        font->setCurrentFont(QFont(o.style.fontFamily));
        // The edit text is set after setCurrentFont, so the field shows the stored family name as
        // it is written.
        font->setEditText(o.style.fontFamily);
        connect(font, &QFontComboBox::currentFontChanged, this, [&o, changed](const QFont& f) {
            o.style.fontFamily = f.family();
            changed();
        });
        m_form->addRow(rspropfont.text(), font);
        addDouble(rspropsize, "propSize", o.style.fontSize, 1, MaxFontSize, [&o](double v) { o.style.fontSize = v; });
        addCheck(rspropbold, "propBold", o.style.bold, [&o](bool v) { o.style.bold = v; });
        addCheck(rspropitalic, "propItalic", o.style.italic, [&o](bool v) { o.style.italic = v; });
        addCheck(rspropunderline, "propUnderline", o.style.underline, [&o](bool v) { o.style.underline = v; });
        addColor(rsproptextcolor, "propColor", o.style.color, false, [&o](const QColor& c) { o.style.color = c; });
        auto* align = new QComboBox(w);
        align->setObjectName("propAlign");
        align->addItems({rspropalignleft, rspropaligncenter, rspropalignright});
        platform::fitToContents(align);
        // Combo indexes map directly to enum values, so the item order must match HAlign; the same
        // holds for VAlign below.
        align->setCurrentIndex(static_cast<int>(o.style.hAlign));
        connect(align, &QComboBox::currentIndexChanged, this, [&o, changed](int i) {
            o.style.hAlign = static_cast<HAlign>(i);
            changed();
        });
        m_form->addRow(rspropalign.text(), align);
        auto* valign = new QComboBox(w);
        valign->setObjectName("propVAlign");
        valign->addItems({rspropvaligntop, rspropvaligncenter, rspropvalignbottom});
        platform::fitToContents(valign);
        valign->setCurrentIndex(static_cast<int>(o.style.vAlign));
        connect(valign, &QComboBox::currentIndexChanged, this, [&o, changed](int i) {
            o.style.vAlign = static_cast<VAlign>(i);
            changed();
        });
        m_form->addRow(rspropvalign.text(), valign);
        addCheck(rspropwrap, "propWrap", o.style.wordWrap, [&o](bool v) { o.style.wordWrap = v; });
        addCheck(rspropcangrow, "propCanGrow", o.canGrow, [&o](bool v) { o.canGrow = v; });
        auto* format = valueEdit(w, "propFormat", o.displayFormat);
        format->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
        connect(format, &QLineEdit::editingFinished, this, [&o, format, changed] {
            o.displayFormat = format->text().left(100);
            changed();
        });
        m_form->addRow(rspropformat.text(), format);
    }

    if (o.type == ObjectType::Line) {
        addDouble(rsproplinewidth, "propFrameWidth", o.frameWidth, 0, MaxFrameWidth,
                  [&o](double v) { o.frameWidth = v; }, 2);
        addColor(rsproplinecolor, "propFrameColor", o.frameColor, false, [&o](const QColor& c) { o.frameColor = c; });
        // Lines stop here: they get no frame sides, fill or picture settings, and their width and
        // colour are shown under line labels.
        return;
    }

    auto* frame = new QWidget(w);
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        const ::platform::ResourceString& label;
        int side;
    } sides[] = {{"propFrameLeft", rspropframeleft, FrameLeft},
                 {"propFrameTop", rspropframetop, FrameTop},
                 {"propFrameRight", rspropframeright, FrameRight},
                 {"propFrameBottom", rspropframebottom, FrameBottom}};
    for (const auto& s : sides) {
        auto* box = new QCheckBox(s.label.text(), frame);
        box->setObjectName(QLatin1String(s.name));
        box->setChecked(o.frameSides & s.side);
        // The side is copied out because the table is local to this call while the slot outlives
        // it.
        const int side = s.side;
        connect(box, &QCheckBox::toggled, this, [&o, side, changed](bool on) {
            // Each checkbox owns one bit of frameSides: with Left and Top set, unchecking Top
            // clears only its bit and leaves Left.
            o.frameSides = on ? (o.frameSides | side) : (o.frameSides & ~side);
            changed();
        });
        frameRow->addWidget(box);
    }
    m_form->addRow(rspropframe.text(), frame);
    addDouble(rspropframewidth, "propFrameWidth", o.frameWidth, 0, MaxFrameWidth, [&o](double v) { o.frameWidth = v; },
              2);
    addColor(rspropframecolor, "propFrameColor", o.frameColor, false, [&o](const QColor& c) { o.frameColor = c; });
    // Fill is the only colour here that may be cleared to an invalid colour.
    addColor(rspropfill, "propFill", o.fillColor, true, [&o](const QColor& c) { o.fillColor = c; });

    if (o.type == ObjectType::Picture) {
        auto* field = valueEdit(w, "propImageField", o.imageField);
        field->setPlaceholderText(QStringLiteral("Band.Feld"));
        connect(field, &QLineEdit::editingFinished, this, [&o, field, changed] {
            // Field names are trimmed and cut to 200 characters.
            o.imageField = field->text().trimmed().left(200);
            changed();
        });
        m_form->addRow(rspropimagefield.text(), field);
        auto* buttons = new QWidget(w);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        auto* load = new QPushButton(rspropimageload.text(), buttons);
        load->setObjectName("propLoadImage");
        // loadImage changes the object only when the chosen file passes its checks.
        connect(load, &QPushButton::clicked, this, [this, &o] { loadImage(o); });
        auto* remove = new QPushButton(rspropimageclear.text(), buttons);
        remove->setObjectName("propClearImage");
        connect(remove, &QPushButton::clicked, this, [&o, changed] {
            // Clearing empties the stored bytes; the image field is kept.
            o.imageData.clear();
            changed();
        });
        row->addWidget(load);
        row->addWidget(remove);
        m_form->addRow(rspropimage.text(), buttons);
        addCheck(rspropkeepaspect, "propKeepAspect", o.keepAspect, [&o](bool v) { o.keepAspect = v; });
    }
}

void ReportPropertyPanel::loadImage(ReportObject& o)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = rspropimage.text();
    // The dialog opens in the pictures folder. The filter is a label, a bar, then
    // semicolon-separated patterns.
    request.startFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    request.filter = rspropimagefilter.text() + QStringLiteral("|*.png;*.jpg;*.jpeg");
    const FileDialogResult result = interaction().fileDialog(request);
    if (!result.accepted || result.path.isEmpty())
        return;
    QFile file(result.path);
    // A file that will not open or is larger than MaxImageBytes yields no bytes, and that is
    // reported like a bad image.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) && file.size() <= MaxImageBytes ? file.readAll()
                                                                                              : QByteArray();
    const QByteArray format = QImageReader::imageFormat(result.path);
    // Only PNG and JPEG pass, and the bytes must also decode to an image; on any failure the
    // object keeps its old picture.
    if (bytes.isEmpty() || (format != "png" && format != "jpeg") || QImage::fromData(bytes).isNull()) {
        interaction().error(rspropimagebad.text().arg(result.path));
        return;
    }
    // The raw file bytes are stored, not a re-encoded image.
    o.imageData = bytes;
    announceChange();
}

void ReportPropertyPanel::buildBand(Band& b)
{
    QWidget* w = m_body;
    // The band kind is HTML-escaped because it is wrapped in bold markup, so the label renders it
    // as rich text.
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(bandKindLabel(b.kind).toHtmlEscaped()), w);
    m_form->addRow(rspropband.text(), title);
    auto* name = valueEdit(w, "propBandName", b.name);
    // Every band edit emits geometryChanged as well as changed, even a name change.
    connect(name, &QLineEdit::editingFinished, this, [this, &b, name] {
        b.name = name->text().trimmed().left(100);
        announceChange();
        Q_EMIT geometryChanged();
    });
    m_form->addRow(rspropname.text(), name);
    // Band height ranges from 1 to MaxPageLength.
    QDoubleSpinBox* height = doubleBox(w, "propBandHeight", b.height, 1, MaxPageLength);
    connect(height, &QDoubleSpinBox::valueChanged, this, [this, &b](double v) {
        b.height = v;
        announceChange();
        Q_EMIT geometryChanged();
    });
    m_form->addRow(rspropheight.text(), height);
    // Binds a checkbox to one bool of the band by reference, so the band must outlive the form.
    auto addCheck = [&](const QString& label, const char* objectName, bool& flag) {
        auto* box = new QCheckBox(label, w);
        box->setObjectName(QLatin1String(objectName));
        box->setChecked(flag);
        connect(box, &QCheckBox::toggled, this, [this, &flag](bool v) {
            flag = v;
            announceChange();
            Q_EMIT geometryChanged();
        });
        m_form->addRow(QString(), box);
    };
    addCheck(rspropcangrow, "propBandCanGrow", b.canGrow);
    addCheck(rspropkeeptogether, "propBandKeepTogether", b.keepTogether);
    addCheck(rspropnewpage, "propBandNewPage", b.startNewPage);
    // Only header bands offer printing on every page.
    if (isHeaderBand(b.kind))
        addCheck(rspropeverypage, "propBandEveryPage", b.printOnEveryPage);
}

void ReportPropertyPanel::buildPage()
{
    QWidget* w = m_body;
    PageSetup& p = m_report.page;
    // Every page setting counts as a geometry change.
    auto changedGeometry = [this] {
        announceChange();
        Q_EMIT geometryChanged();
    };
    auto* paper = new QComboBox(w);
    paper->setObjectName("propPaper");
    for (PaperSize size : {PaperSize::A4, PaperSize::A3, PaperSize::A5, PaperSize::Letter, PaperSize::Legal})
        paper->addItem(paperSizeKey(size), static_cast<int>(size));
    paper->addItem(rsproppapercustom.text(), static_cast<int>(PaperSize::Custom));
    platform::fitToContents(paper);
    // findData locates the stored size; a size not in the list leaves no item selected (index -1).
    paper->setCurrentIndex(paper->findData(static_cast<int>(p.paper)));
    m_form->addRow(rsproppaper.text(), paper);
    auto* fromPrinter = new QCheckBox(rsproppaperprinter.text(), w);
    fromPrinter->setObjectName("propFromPrinter");
    fromPrinter->setChecked(p.paperFromPrinter);
    m_form->addRow(QString(), fromPrinter);
    QDoubleSpinBox* width = doubleBox(w, "propPageWidth", p.customWidth, 20, MaxPageLength);
    QDoubleSpinBox* height = doubleBox(w, "propPageHeight", p.customHeight, 20, MaxPageLength);
    m_form->addRow(rspropwidth.text(), width);
    m_form->addRow(rspropheight.text(), height);
    // Custom width and height are editable only for custom paper that does not come from the
    // printer; the check reruns whenever either of those settings changes.
    auto customEnabled = [&p, width, height] {
        width->setEnabled(p.paper == PaperSize::Custom && !p.paperFromPrinter);
        height->setEnabled(p.paper == PaperSize::Custom && !p.paperFromPrinter);
    };
    customEnabled();
    // The new size is read from the item data, not from the index.
    connect(paper, &QComboBox::currentIndexChanged, this, [&p, paper, customEnabled, changedGeometry](int) {
        p.paper = static_cast<PaperSize>(paper->currentData().toInt());
        customEnabled();
        changedGeometry();
    });
    connect(fromPrinter, &QCheckBox::toggled, this, [&p, customEnabled, changedGeometry](bool on) {
        p.paperFromPrinter = on;
        customEnabled();
        changedGeometry();
    });
    connect(width, &QDoubleSpinBox::valueChanged, this, [&p, changedGeometry](double v) {
        p.customWidth = v;
        changedGeometry();
    });
    connect(height, &QDoubleSpinBox::valueChanged, this, [&p, changedGeometry](double v) {
        p.customHeight = v;
        changedGeometry();
    });
    auto* landscape = new QCheckBox(rsproplandscape.text(), w);
    landscape->setObjectName("propLandscape");
    landscape->setChecked(p.landscape);
    connect(landscape, &QCheckBox::toggled, this, [&p, changedGeometry](bool on) {
        p.landscape = on;
        changedGeometry();
    });
    m_form->addRow(QString(), landscape);
    const struct {
        const char* name;
        const ::platform::ResourceString& label;
        double value;
        void (QMarginsF::*set)(qreal);
    } margins[] = {{"propMarginLeft", rspropmarginleft, p.margins.left(), &QMarginsF::setLeft},
                   {"propMarginTop", rspropmargintop, p.margins.top(), &QMarginsF::setTop},
                   {"propMarginRight", rspropmarginright, p.margins.right(), &QMarginsF::setRight},
                   {"propMarginBottom", rspropmarginbottom, p.margins.bottom(), &QMarginsF::setBottom}};
    // Each margin ranges from 0 to 200, and its slot calls the setter stored for its side, so all
    // four rows are built by the same code.
    for (const auto& m : margins) {
        QDoubleSpinBox* box = doubleBox(w, m.name, m.value, 0, 200);
        // The setter is copied out because the table ends with this call while the slot lives on.
        const auto set = m.set;
        connect(box, &QDoubleSpinBox::valueChanged, this, [&p, set, changedGeometry](double v) {
            (p.margins.*set)(v);
            changedGeometry();
        });
        m_form->addRow(m.label.text(), box);
    }
}

}  // namespace platform::report
