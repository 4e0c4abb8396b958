/*
 * Checks the inbox report dialog, once without and once with the verify right, for three things:
 * inputs that nothing names, move buttons without text beside their icon, and texts clipped by
 * their boxes. unlabelledInputs first gathers the widgets named by label buddies and by form rows.
 * It then reports each remaining visible input by object name, unless that input is the only one
 * in a titled group box.
 */
#include "RepairsFixture.h"

#include "repairs/inbox.h"

#include "support/ClippedTexts.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// Counts as an input for this check: line edits, combo boxes, spin boxes, text edits and item
// views.
bool isInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// The visible inputs of the window that nothing names: no label has them as its buddy, no form
// row labels them, and they are not the one input of a titled group box. Inputs inside another
// input (a combo's line, a list's viewport) belong to it.
QStringList unlabelledInputs(QWidget& window)
{
    QList<const QWidget*> named;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && label->buddy())
            named << label->buddy();
    for (const QFormLayout* form : window.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (const QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole); field && field->widget())
                if (form->labelForField(field->widget()))
                    named << field->widget();
    QStringList faults;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Skips hidden and non-input widgets. It also skips inputs whose parent or grandparent is
        // an input, so the parts an input builds inside itself are judged as that input.
        if (!w->isVisible() || !isInput(w) || (w->parentWidget() && isInput(w->parentWidget()))
            || (w->parentWidget() && w->parentWidget()->parentWidget() && isInput(w->parentWidget()->parentWidget())))
            continue;
        if (named.contains(w))
            continue;
        const auto* group = qobject_cast<const QGroupBox*>(w->parentWidget());
        if (group && !group->title().isEmpty()) {
            const auto inputs = group->findChildren<QWidget*>();
            // A group title names an input only when the input is the group's one visible input;
            // with two inputs, the title cannot tell them apart.
            if (std::count_if(inputs.begin(), inputs.end(), [](const QWidget* c) { return c->isVisible() && isInput(c); }) == 1)
                continue;
        }
        faults << w->objectName();
    }
    return faults;
}

// SetUp inserts an installation and a part group with long names, so the clipping check sees long
// entries.
class InboxFields : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        const int hall = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                                QStringLiteral("1, 'Halle 2 Regalanlage Nord-West', 1, 1, 3, 4"));
        insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
               QStringLiteral("%1, 1, 1, 4").arg(hall));
        insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Rahmen und Stützen'"));
    }
    // CurrentUser is global and the test sets its rinbox, so it is reset here to keep it from
    // reaching later tests.
    void TearDown() override
    {
        CurrentUser.rinbox = 0;
        RepairsFixture::TearDown();
    }
};

TEST_F(InboxFields, EveryInputIsNamedTheMovesSayWhatTheyDoAndTheBoxesShowTheirEntries)
{
    for (const int verifier : {0, 1}) {
        SCOPED_TRACE(verifier);
        CurrentUser.rinbox = verifier;
        // -1 opens the dialog for a new report.
        InboxEditID = -1;
        TInBoxForm dialog;
        dialog.show();
        // Several rounds of event processing let work queued by show() run before the boxes are
        // changed.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        dialog.ComboBox_Anlage->setCurrentIndex(1);
        dialog.ComboBox_BTGroup->setCurrentIndex(1);
        QApplication::processEvents();
        EXPECT_EQ(dialog.GroupBox_Verify->isVisible(), verifier == 1);

        EXPECT_EQ(unlabelledInputs(dialog), QStringList());
        for (const QLabel* label : {dialog.Label_BTGroup, dialog.Label_Bauteil, dialog.Label_BauteilNotiz})
            EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        for (const QToolButton* move : {dialog.SpeedButton3, dialog.SpeedButton4, dialog.SpeedButton1}) {
            EXPECT_FALSE(move->text().isEmpty()) << move->objectName().toStdString();
            EXPECT_EQ(move->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << move->objectName().toStdString();
        }
        // The mnemonic marker is removed before the caption is compared.
        EXPECT_EQ(QString(dialog.SpeedButton3->text()).remove(u'&'), QStringLiteral("Auswahl übernehmen"));
        // Long names stay whole in their boxes.
        EXPECT_EQ(testsupport::clippedTexts(dialog), QStringList());
        dialog.hide();
    }
}

}  // namespace
