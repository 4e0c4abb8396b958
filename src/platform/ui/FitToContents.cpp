#include "platform/ui/FitToContents.h"

#include <QComboBox>
#include <QEvent>

namespace platform {

namespace {

class FitOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QComboBox*>(watched)->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void fitToContents(QComboBox* box)
{
    if (box->isVisible())
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    else
        box->installEventFilter(new FitOnShow(box));
}

} // namespace platform
