#include "platform/ui/FitToContents.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace platform {

namespace {

// The longest entry a box keeps whole when the window is short of room; longer ones are cut.
constexpr int MaxWholeCharacters = 40;

// A layout short of room shrinks a box down to its minimum size hint, which Qt measures once and
// does not renew when entries come: the box's minimum follows its entries instead, never below
// the minimum width it was given before (`floor`).
void keepEntriesWhole(QComboBox* box, int floor)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize text(box->fontMetrics().horizontalAdvance(QString(MaxWholeCharacters, u'x')), box->fontMetrics().height());
    const int cap = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
    box->setMinimumWidth(std::max(floor, std::min(box->sizeHint().width(), cap)));
}

class FitOnShow : public QObject {
public:
    FitOnShow(QComboBox* box, int floor) : QObject(box), floor_(floor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* box = static_cast<QComboBox*>(watched);
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            keepEntriesWhole(box, floor_);
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    int floor_;
};

}  // namespace

void fitToContents(QComboBox* box)
{
    QAbstractItemModel* model = box->model();
    const int floor = box->minimumWidth();
    const auto follow = [box, floor] {
        if (box->sizeAdjustPolicy() == QComboBox::AdjustToContents)
            keepEntriesWhole(box, floor);
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, follow);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, follow);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, follow);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, follow);
    if (box->isVisible()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        keepEntriesWhole(box, floor);
    } else {
        box->installEventFilter(new FitOnShow(box, floor));
    }
}

} // namespace platform
