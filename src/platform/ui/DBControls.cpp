/*
 * Read-only widgets that show one field of a data set's current record, plus a navigator that
 * moves the record cursor. Each control holds a FieldLink, through FieldControl, which registers
 * as the data set's observer and calls the control's refresh on every data-set event and on every
 * change of data set or field name. refresh asks the link for the field, which is null unless the
 * data set is open, non-empty and has that field, and then shows an empty value. The navigator
 * uses a link without a field name, only for its data set and events, and enables its buttons from
 * the record number and count.
 */
#include "platform/ui/DBControls.h"

#include "platform/ui/UiStrings.h"
#include "platform/ui/StandardIcons.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace platform {

FieldLink::FieldLink(std::function<void()> changed) : m_changed(std::move(changed)) {}

// Unregistering here stops the data set from calling back into a link that no longer exists.
FieldLink::~FieldLink()
{
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

void FieldLink::setDataSet(DataSet* dataSet)
{
    // Rebinding the same data set would register the observer twice and refresh for nothing.
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    // Runs even when the new data set is null, so the control clears what it shows.
    m_changed();
}

void FieldLink::setFieldName(const QString& name)
{
    m_fieldName = name;
    // Names are not compared, so every call refreshes, even with the same name.
    m_changed();
}

Field* FieldLink::field() const
{
    // Checking the state before findField makes a closed or empty data set give null rather than a
    // field with no current record.
    if (!m_dataSet || !m_dataSet->active() || m_dataSet->isEmpty() || m_fieldName.isEmpty())
        return nullptr;
    return m_dataSet->findField(m_fieldName);
}

void FieldLink::dataSetEvent(DataSet& dataSet, DataSetEvent event)
{
    // Only the bound data set's Destroyed event drops the pointer, so field() returns null
    // afterwards and the destructor leaves the destroyed data set alone; every other event only
    // refreshes.
    if (event == DataSetEvent::Destroyed && &dataSet == m_dataSet) {
        m_dataSet->removeObserver(this);
        m_dataSet = nullptr;
    }
    m_changed();
}

// The link calls this lambda only from setDataSet, setFieldName and data-set events, none of which
// happen while the widget is being built.
DBText::DBText(QWidget* parent) : QLabel(parent), FieldControl([this] { refresh(); })
{
    // Plain text keeps field values that contain markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
}

void DBText::refresh()
{
    const Field* f = m_link.field();
    setText(f ? f->displayText() : QString());
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), FieldControl([this] { refresh(); })
{
    setReadOnly(true);
}

void DBEdit::refresh()
{
    const Field* f = m_link.field();
    setText(f ? f->asString() : QString());
    // setText leaves the cursor at the end, which scrolls a long value to its tail; this shows its
    // start instead.
    setCursorPosition(0);
}

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), FieldControl([this] { refresh(); })
{
    setReadOnly(true);
}

void DBMemo::refresh()
{
    const Field* f = m_link.field();
    setPlainText(f ? f->asString() : QString());
}

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), FieldControl([this] { refresh(); })
{
    // The class's own setReadOnly, which blocks mouse and keyboard toggling.
    setReadOnly(true);
}

void DBCheckBox::setCheckedValues(const QStringList& values)
{
    m_checkedValues = values;
    refresh();
}

void DBCheckBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Clicks pass through to the widget underneath and the box takes no focus, so neither mouse
    // nor keys can tick it.
    setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void DBCheckBox::refresh()
{
    const Field* f = m_link.field();
    // A NULL field or whitespace-only text gives an empty value, which never ticks the box.
    // Example: " YES " with checked values {"yes"} trims to "YES", matches without regard to case,
    // and ticks it.
    const QString value = f && !f->isNull() ? f->asString().trimmed() : QString();
    setChecked(!value.isEmpty() && m_checkedValues.contains(value, Qt::CaseInsensitive));
}

DBImage::DBImage(QWidget* parent) : QLabel(parent), FieldControl([this] { refresh(); })
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    // With an ignored size policy and a 1×1 minimum the pixmap cannot force the label's size, so
    // the label can shrink and the image is rescaled to whatever the layout gives it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void DBImage::refresh()
{
    const Field* f = m_link.field();
    // Unreadable bytes make fromData return a null image, which showScaled treats like no image.
    m_image = f && !f->isNull() ? QImage::fromData(f->asBytes()) : QImage();
    showScaled();
}

void DBImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Each resize scales from the stored original, so repeated resizes do not add up scaling
    // losses.
    showScaled();
}

void DBImage::showScaled()
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        clear();
        return;
    }
    // contentsRect leaves out frame and margins. Example: a 400×300 image in 200×200 contents is
    // shown at 200×150.
    setPixmap(QPixmap::fromImage(m_image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent), m_link([this] { refresh(); }), m_first(new QToolButton(this)), m_prior(new QToolButton(this)),
      m_next(new QToolButton(this)), m_last(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button {
        QToolButton* button;
        const char* name;
        QStyle::StandardPixmap icon;
        const ResourceString& hint;
        void (DataSet::*move)();
    };
    // Each entry ties a button to its name, icon, hint and the DataSet member function it calls.
    const Button buttons[] = {
        {m_first, "First", QStyle::SP_MediaSkipBackward, rsnavfirst, &DataSet::first},
        {m_prior, "Prior", QStyle::SP_MediaSeekBackward, rsnavprior, &DataSet::prior},
        {m_next, "Next", QStyle::SP_MediaSeekForward, rsnavnext, &DataSet::next},
        {m_last, "Last", QStyle::SP_MediaSkipForward, rsnavlast, &DataSet::last},
    };
    for (const Button& b : buttons) {
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setIcon(platform::standardIcon(b.icon));
        b.button->setToolTip(b.hint.text());
        b.button->setAutoRaise(true);
        layout->addWidget(b.button);
        // The member pointer is captured by value per button; a click while the data set is
        // missing or closed does nothing. Enabled states follow from the event the move raises.
        connect(b.button, &QToolButton::clicked, this, [this, move = b.move] {
            if (DataSet* data = m_link.dataSet(); data && data->active())
                (data->*move)();
        });
    }
    layout->addStretch(1);
    // No data set is bound yet, so all four buttons start disabled.
    refresh();
}

void DBNavigator::refresh()
{
    const DataSet* data = m_link.dataSet();
    // Example: with 5 records, record 1 disables first and prior and enables next and last; record
    // 5 does the reverse; a single record disables all four.
    const bool open = data && data->active() && !data->isEmpty();
    const int recNo = open ? data->recNo() : 0;
    const int count = open ? data->recordCount() : 0;
    m_first->setEnabled(open && recNo > 1);
    m_prior->setEnabled(open && recNo > 1);
    m_next->setEnabled(open && recNo < count);
    m_last->setEnabled(open && recNo < count);
}

}  // namespace platform
