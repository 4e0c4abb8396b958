/*
 * Tests data-aware controls bound to a MemDataset through setDataSet and setFieldName: they show
 * the value at the cursor and follow each move. The fixture opens five fields and three records: a
 * wide red picture stored as JPEG and as PNG, a NULL memo and an empty one, the integers 1, 0 and
 * 2, and bytes that are not a picture. It leaves the cursor on record 1. Closing or destroying the
 * data set empties the controls, and the navigator's buttons follow the cursor's position.
 */
#include "platform/db/MemDataset.h"
#include "platform/ui/DBControls.h"

#include <QBuffer>
#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using platform::FieldType;
using platform::MemDataset;

namespace {

// Encodes the image into memory in the given format, which gives the blob field its content.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class DBControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.addField(QStringLiteral("bezeichnung"), FieldType::String, 40);
        data.addField(QStringLiteral("bemerkung"), FieldType::Memo);
        data.addField(QStringLiteral("aktiv"), FieldType::Integer);
        data.addField(QStringLiteral("status"), FieldType::String, 10);
        data.addField(QStringLiteral("bild"), FieldType::Blob);
        data.open();
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(Qt::red);
        data.appendRecord({QStringLiteral("Regal A"), QStringLiteral("Zeile 1\nZeile 2"), 1, QStringLiteral("ok"), encoded(wide, "JPG")});
        data.appendRecord({QStringLiteral("Regal B"), QVariant(), 0, QStringLiteral("OK"), encoded(wide, "PNG")});
        // Record 2's memo is a NULL QVariant and record 3's is an empty string, and the control
        // must show nothing for either. "kein Bild" is not a picture, so decoding it fails.
        data.appendRecord({QStringLiteral("Regal C"), QString(), 2, QStringLiteral("defekt"), QByteArray("kein Bild")});
        data.first();
    }
    MemDataset data;
};

}  // namespace

TEST_F(DBControlsTest, FieldControlsFollowTheCursor)
{
    platform::DBText text;
    platform::DBEdit edit;
    platform::DBMemo memo;
    // The text control is given its field name before its data set, and the others get theirs
    // after, so both orders of binding are exercised.
    text.setFieldName(QStringLiteral("bezeichnung"));
    text.setDataSet(&data);
    edit.setDataSet(&data);
    edit.setFieldName(QStringLiteral("bezeichnung"));
    memo.setDataSet(&data);
    memo.setFieldName(QStringLiteral("bemerkung"));

    EXPECT_EQ(text.text(), QStringLiteral("Regal A"));
    EXPECT_EQ(edit.text(), QStringLiteral("Regal A"));
    // A DBEdit starts read-only.
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    data.next();
    EXPECT_EQ(text.text(), QStringLiteral("Regal B"));
    EXPECT_EQ(memo.toPlainText(), QString());  // NULL

    // An editable line reports what is typed.
    edit.setReadOnly(false);
    QString typed;
    QObject::connect(&edit, &QLineEdit::textEdited, [&](const QString& t) { typed = t; });
    edit.setFocus();
    // Selecting all first makes the insert replace the whole text, so the signal carries exactly
    // "Neu".
    edit.selectAll();
    edit.insert(QStringLiteral("Neu"));
    EXPECT_EQ(typed, QStringLiteral("Neu"));
    data.last();
    // Moving the cursor replaces what was typed with the new record's value.
    EXPECT_EQ(edit.text(), QStringLiteral("Regal C"));

    data.close();
    EXPECT_EQ(text.text(), QString());
    EXPECT_EQ(edit.text(), QString());

    // A data set that goes away leaves the controls empty, not dangling.
    auto temporary = std::make_unique<MemDataset>();
    temporary->addField(QStringLiteral("bezeichnung"), FieldType::String, 10);
    temporary->open();
    temporary->appendRecord({QStringLiteral("x")});
    // Rebinding to another data set shows its current record at once.
    text.setDataSet(temporary.get());
    EXPECT_EQ(text.text(), QStringLiteral("x"));
    temporary.reset();
    // Destroying the data set clears the control's link to it, so the control holds no dangling
    // pointer and shows an empty text.
    EXPECT_EQ(text.link().dataSet(), nullptr);
    EXPECT_EQ(text.text(), QString());
}

TEST_F(DBControlsTest, CheckBoxTicksForItsCheckedValues)
{
    platform::DBCheckBox box;
    box.setDataSet(&data);
    box.setFieldName(QStringLiteral("aktiv"));
    // Without explicit checked values, the integer field is ticked for 1 only, not for 0 or 2; the
    // array follows record order.
    const bool expected[] = {true, false, false};  // 1, 0, 2
    for (bool checked : expected) {
        EXPECT_EQ(box.isChecked(), checked) << data.recNo();
        data.next();
    }
    box.setFieldName(QStringLiteral("status"));
    // With the checked values set, the text field is compared case-insensitively, so "ok" and "OK"
    // tick the box and "defekt" does not.
    box.setCheckedValues({QStringLiteral("ok")});
    data.first();
    EXPECT_TRUE(box.isChecked());
    data.next();
    EXPECT_TRUE(box.isChecked());  // without regard to case
    data.next();
    EXPECT_FALSE(box.isChecked());

    // Read-only by default: a click does not tick it.
    box.show();
    box.click();
    // Being read-only is carried by mouse transparency, and clearing read-only clears the
    // attribute.
    EXPECT_TRUE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
    box.setReadOnly(false);
    EXPECT_FALSE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DBControlsTest, ImageShowsJpegAndPngScaledWithProportions)
{
    platform::DBImage image;
    image.resize(100, 100);
    image.setDataSet(&data);
    image.setFieldName(QStringLiteral("bild"));
    image.show();
    // The image keeps its 40 × 20 source size, while the pixmap is scaled to the contents width
    // with the 2:1 ratio kept, so its height is half that width.
    ASSERT_FALSE(image.image().isNull());  // JPEG
    EXPECT_EQ(image.image().size(), QSize(40, 20));
    EXPECT_EQ(image.pixmap().width(), image.contentsRect().width());
    EXPECT_EQ(image.pixmap().height(), image.contentsRect().width() / 2);
    data.next();
    ASSERT_FALSE(image.image().isNull());  // PNG
    // The exact colour is checked on the PNG record only, because JPEG compression need not keep
    // pure red.
    EXPECT_EQ(image.image().pixelColor(5, 5), QColor(Qt::red));
    data.next();
    // Bytes that cannot be decoded leave both the image and the pixmap null, and nothing is
    // thrown.
    EXPECT_TRUE(image.image().isNull());   // not a picture
    EXPECT_TRUE(image.pixmap().isNull());
}

TEST_F(DBControlsTest, NavigatorMovesAndEnablesItsButtons)
{
    platform::DBNavigator nav;
    nav.setDataSet(&data);
    // On record 1, First and Prior are disabled. recNo is one-based, so Next goes to 2 and Last
    // goes to 3, where Next and Last are disabled in turn.
    EXPECT_FALSE(nav.firstButton()->isEnabled());
    EXPECT_FALSE(nav.priorButton()->isEnabled());
    EXPECT_TRUE(nav.nextButton()->isEnabled());
    nav.nextButton()->click();
    EXPECT_EQ(data.recNo(), 2);
    EXPECT_TRUE(nav.priorButton()->isEnabled());
    nav.lastButton()->click();
    EXPECT_EQ(data.recNo(), 3);
    EXPECT_FALSE(nav.nextButton()->isEnabled());
    EXPECT_FALSE(nav.lastButton()->isEnabled());
    nav.firstButton()->click();
    EXPECT_EQ(data.recNo(), 1);
    EXPECT_EQ(nav.nextButton()->toolTip(), QStringLiteral("Nächster Datensatz"));
    data.close();
    // Closing the data set disables the buttons.
    EXPECT_FALSE(nav.nextButton()->isEnabled());
}
