#include "platform/ui/DBControls.h"

#include "platform/ui/UiStrings.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace platform {

FieldLink::FieldLink(std::function<void()> changed) : changed_(std::move(changed)) {}

FieldLink::~FieldLink()
{
    if (dataSet_)
        dataSet_->removeObserver(this);
}

void FieldLink::setDataSet(DataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addObserver(this);
    changed_();
}

void FieldLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    changed_();
}

Field* FieldLink::field() const
{
    if (!dataSet_ || !dataSet_->active() || dataSet_->isEmpty() || fieldName_.isEmpty())
        return nullptr;
    return dataSet_->findField(fieldName_);
}

void FieldLink::dataSetEvent(DataSet& dataSet, DataSetEvent event)
{
    if (event == DataSetEvent::Destroyed && &dataSet == dataSet_) {
        dataSet_->removeObserver(this);
        dataSet_ = nullptr;
    }
    changed_();
}

DBText::DBText(QWidget* parent) : QLabel(parent), FieldControl([this] { refresh(); })
{
    setTextFormat(Qt::PlainText);
}

void DBText::refresh()
{
    const Field* f = link_.field();
    setText(f ? f->displayText() : QString());
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), FieldControl([this] { refresh(); })
{
    setReadOnly(true);
}

void DBEdit::refresh()
{
    const Field* f = link_.field();
    setText(f ? f->asString() : QString());
    setCursorPosition(0);
}

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), FieldControl([this] { refresh(); })
{
    setReadOnly(true);
}

void DBMemo::refresh()
{
    const Field* f = link_.field();
    setPlainText(f ? f->asString() : QString());
}

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), FieldControl([this] { refresh(); })
{
    setReadOnly(true);
}

void DBCheckBox::setCheckedValues(const QStringList& values)
{
    checkedValues_ = values;
    refresh();
}

void DBCheckBox::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

void DBCheckBox::refresh()
{
    const Field* f = link_.field();
    const QString value = f && !f->isNull() ? f->asString().trimmed() : QString();
    setChecked(!value.isEmpty() && checkedValues_.contains(value, Qt::CaseInsensitive));
}

DBImage::DBImage(QWidget* parent) : QLabel(parent), FieldControl([this] { refresh(); })
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void DBImage::refresh()
{
    const Field* f = link_.field();
    image_ = f && !f->isNull() ? QImage::fromData(f->asBytes()) : QImage();
    showScaled();
}

void DBImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void DBImage::showScaled()
{
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(image_.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

DBNavigator::DBNavigator(QWidget* parent)
    : QWidget(parent), link_([this] { refresh(); }), first_(new QToolButton(this)), prior_(new QToolButton(this)),
      next_(new QToolButton(this)), last_(new QToolButton(this))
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
    const Button buttons[] = {
        {first_, "First", QStyle::SP_MediaSkipBackward, rsnavfirst, &DataSet::first},
        {prior_, "Prior", QStyle::SP_MediaSeekBackward, rsnavprior, &DataSet::prior},
        {next_, "Next", QStyle::SP_MediaSeekForward, rsnavnext, &DataSet::next},
        {last_, "Last", QStyle::SP_MediaSkipForward, rsnavlast, &DataSet::last},
    };
    for (const Button& b : buttons) {
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setToolTip(b.hint.text());
        b.button->setAutoRaise(true);
        layout->addWidget(b.button);
        connect(b.button, &QToolButton::clicked, this, [this, move = b.move] {
            if (DataSet* data = link_.dataSet(); data && data->active())
                (data->*move)();
        });
    }
    layout->addStretch(1);
    refresh();
}

void DBNavigator::refresh()
{
    const DataSet* data = link_.dataSet();
    const bool open = data && data->active() && !data->isEmpty();
    const int recNo = open ? data->recNo() : 0;
    const int count = open ? data->recordCount() : 0;
    first_->setEnabled(open && recNo > 1);
    prior_->setEnabled(open && recNo > 1);
    next_->setEnabled(open && recNo < count);
    last_->setEnabled(open && recNo < count);
}

}  // namespace platform
