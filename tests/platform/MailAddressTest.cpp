/*
 * Checks platform::IsPlainMailAddress against a table of inputs. The accepted inputs are a bare
 * ASCII local part, one at sign and a dotted ASCII domain. The refused inputs include address
 * lists, display names, quotes, comments, routes, percent and bang paths, pipe and file targets,
 * bracketed IP domains, leading dashes, misplaced dots or dashes, whitespace, control or non-ASCII
 * characters, and over-long parts.
 */
#include "platform/text/MailAddress.h"

#include <gtest/gtest.h>

namespace {

// One recipient and nothing else: whatever a mail command or a header would read as a second
// recipient, an option, a comment, a route or a file or pipe delivery is refused.
TEST(MailAddress, OnlyOnePlainAddressIsARecipient)
{
    // The last six rows fix the length limits. A 64-character local part passes and 65 fails. A
    // 63-character domain label passes and 64 fails. 7 + 1 + 60 + 1 + 60 + 1 + 60 + 1 + 63 gives
    // 254 characters in all, which passes, while one more local character makes 255, which fails.
    const struct {
        QString address;
        bool plain;
    } cases[] = {
        {"lager@werk-sued.de", true},
        {"a.b+c@x.example", true},
        {"a_b-c@x-y.org", true},
        {"a@b.c.d", true},
        {"o'brien@werk.de", false},
        {"schaden@werk.de,spion@evil.test", false},
        {"schaden@werk.de;spion@evil.test", false},
        {"schaden@werk.de, spion@evil.test", false},
        {"schaden@werk.de,", false},
        {"Schaden <schaden@werk.de>", false},
        {"<schaden@werk.de>", false},
        {"\"schaden\"@werk.de", false},
        {"\"a,b\"@werk.de", false},
        {"schaden@werk.de (Lager)", false},
        {"schaden(x)@werk.de", false},
        {"@relay.test:schaden@werk.de", false},
        {"schaden%evil.test@werk.de", false},
        {"evil.test!schaden@werk.de", false},
        {"schaden@werk.de@evil.test", false},
        {"|/bin/sh@werk.de", false},
        {"/tmp/mail@werk.de", false},
        {"schaden@[127.0.0.1]", false},
        {"", false},
        {"-oX@a.de", false},
        {"-t", false},
        {".a@b.de", false},
        {"a.@b.de", false},
        {"a..b@b.de", false},
        {"a@b", false},
        {"a@b.", false},
        {"a@.b.de", false},
        {"a@-b.de", false},
        {"a@b-.de", false},
        {"a@b_c.de", false},
        {"a@b.de\nBcc: x@y", false},
        {"a@b.de\r\n", false},
        {"a b@c.de", false},
        {"a@b.de\t", false},
        {" a@b.de", false},
        {QString("a@b.de") + QChar(0x7F), false},
        {QString("a") + QChar(0x200B) + "@b.de", false},  // zero-width space
        {QString::fromUtf8("jörg@firma.de"), false},
        {QString::fromUtf8("a@bücher.de"), false},
        {QString(64, u'a') + "@b.de", true},
        {QString(65, u'a') + "@b.de", false},
        {"a@" + QString(63, u'b') + ".de", true},
        {"a@" + QString(64, u'b') + ".de", false},
        {QString(7, u'a') + "@" + QString(60, u'b') + u'.' + QString(60, u'c') + u'.' + QString(60, u'd') + u'.' + QString(63, u'e'),
         true},  // 254 characters
        {QString(8, u'a') + "@" + QString(60, u'b') + u'.' + QString(60, u'c') + u'.' + QString(60, u'd') + u'.' + QString(63, u'e'),
         false},
    };
    // The address is streamed into each failure, so a wrong row names its own input.
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsPlainMailAddress(c.address), c.plain) << c.address.toStdString();
}

}  // namespace
