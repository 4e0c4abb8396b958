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
    DataSet* dataSet() const { return m_dataSet; }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }
    Field* field() const;

private:
    void dataSetEvent(DataSet& dataSet, DataSetEvent event) override;

    std::function<void()> m_changed;
    DataSet* m_dataSet = nullptr;
    QString m_fieldName;
};

// What every one-field control shares: its link and how it is bound.
class FieldControl {
public:
    void setDataSet(DataSet* dataSet) { m_link.setDataSet(dataSet); }
    void setFieldName(const QString& name) { m_link.setFieldName(name); }
    const FieldLink& link() const { return m_link; }

protected:
    explicit FieldControl(std::function<void()> changed) : m_link(std::move(changed)) {}
    ~FieldControl() = default;
    FieldLink m_link;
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
    bool isReadOnly() const { return m_readOnly; }

private:
    void refresh();
    QStringList m_checkedValues{QStringLiteral("1")};
    bool m_readOnly = true;
};

// A picture stored as JPEG or PNG bytes in the field, shown scaled into the control with its
// proportions kept. Empty, NULL or unreadable bytes show nothing.
class DBImage : public QLabel, public FieldControl {
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);
    const QImage& image() const { return m_image; }  // as stored, unscaled

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showScaled();
    QImage m_image;
};

// First, prior, next and last record of a data set.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);
    void setDataSet(DataSet* dataSet) { m_link.setDataSet(dataSet); }
    QToolButton* firstButton() const { return m_first; }
    QToolButton* priorButton() const { return m_prior; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* lastButton() const { return m_last; }

private:
    void refresh();
    FieldLink m_link;
    QToolButton* m_first;
    QToolButton* m_prior;
    QToolButton* m_next;
    QToolButton* m_last;
};

}  // namespace platform
