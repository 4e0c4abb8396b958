/*
 * Builds a dialog's OK and cancel buttons, names them, and adds them to a layout row. addOkCancel
 * applies the options to the two buttons, and okCancelRow puts a stretch in front so the pair sits
 * at the row's right end.
 */
#include "platform/ui/DialogButtons.h"

#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace platform {

void addOkCancel(QBoxLayout* row, QWidget* parent, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                 const char* cancelName, const OkCancelOptions& options)
{
    ok = named(new QPushButton(QStringLiteral("OK"), parent), okName);
    cancel = named(new QPushButton(parent), cancelName);
    if (options.icons) {
        ok->setIcon(standardIcon(QStyle::SP_DialogOkButton));
        cancel->setIcon(standardIcon(QStyle::SP_DialogCancelButton));
    }
    // Qt's own auto-default (on inside a dialog) stays unless it is switched off.
    if (options.okDefault)
        ok->setDefault(true);
    // Qt gives push buttons inside a dialog auto-default on its own, so only switching it off
    // needs a call.
    if (!options.okAutoDefault)
        ok->setAutoDefault(false);
    if (!options.cancelAutoDefault)
        cancel->setAutoDefault(false);
    // Added in this order, so OK stands left of cancel.
    row->addWidget(ok);
    row->addWidget(cancel);
}

QHBoxLayout* okCancelRow(QWidget* parent, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                         const char* cancelName, const OkCancelOptions& options)
{
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    addOkCancel(row, parent, ok, okName, cancel, cancelName, options);
    return row;
}

} // namespace platform
