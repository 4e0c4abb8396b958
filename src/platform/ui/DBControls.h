#pragma once

#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace platform {

// Binds a control to one field of a data set: calls back whenever the current record, the
// rows or the data set's state change. field() is null while the data set is closed, empty,
// gone, or has no field of that name.
class FieldLink : private DataSetObserver {
public:
    explicit FieldLink(std::function<void()> changed);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return dataSet_; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }
    Field* field() const;

private:
    void dataSetEvent(DataSet& dataSet, DataSetEvent event) override;

    std::function<void()> changed_;
    DataSet* dataSet_ = nullptr;
    QString fieldName_;
};

// What every one-field control shares: its link and how it is bound.
class FieldControl {
public:
    void setDataSet(DataSet* dataSet) { link_.setDataSet(dataSet); }
    void setFieldName(const QString& name) { link_.setFieldName(name); }
    const FieldLink& link() const { return link_; }

protected:
    explicit FieldControl(std::function<void()> changed) : link_(std::move(changed)) {}
    ~FieldControl() = default;
    FieldLink link_;
};

// A label showing the field's display text.
class DBText : public QLabel, public FieldControl {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);

private:
    void refresh();
};

// A line showing the field's text; read-only unless made editable, when it reports what is typed
// (textEdited) and keeps it until the record changes.
class DBEdit : public QLineEdit, public FieldControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

private:
    void refresh();
};

// A read-only plain-text memo of the field.
class DBMemo : public QPlainTextEdit, public FieldControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

private:
    void refresh();
};

// A check box that is ticked when the field's text is one of the checked values ("1" unless set;
// compared without regard to case). Read-only unless told otherwise.
class DBCheckBox : public QCheckBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void setCheckedValues(const QStringList& values);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

private:
    void refresh();
    QStringList checkedValues_{QStringLiteral("1")};
    bool readOnly_ = true;
};

// A picture stored as JPEG or PNG bytes in the field, shown scaled into the control with its
// proportions kept. Empty, NULL or unreadable bytes show nothing.
class DBImage : public QLabel, public FieldControl {
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);
    const QImage& image() const { return image_; }  // as stored, unscaled

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showScaled();
    QImage image_;
};

// First, prior, next and last record of a data set.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);
    void setDataSet(DataSet* dataSet) { link_.setDataSet(dataSet); }
    QToolButton* firstButton() const { return first_; }
    QToolButton* priorButton() const { return prior_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* lastButton() const { return last_; }

private:
    void refresh();
    FieldLink link_;
    QToolButton* first_;
    QToolButton* prior_;
    QToolButton* next_;
    QToolButton* last_;
};

}  // namespace platform
