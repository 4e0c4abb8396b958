#pragma once

#include "platform/text/ResourceString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Small file helpers shared by the tests.
namespace testsupport {

// The whole file, empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes the file whole (replacing it); a failure fails the running test.
void writeFile(const QString& path, const QByteArray& data);

// Every file and folder below the folder (hidden ones and links too), relative, each file with
// "=" and its content, sorted: compared before and after, it shows that nothing changed there.
QStringList fileTree(const QString& folder);

// The same with each entry's kind and permissions (octal st_mode) and owner; only plain files are
// read, so a FIFO or a device among them never blocks.
QStringList fileStates(const QString& folder);

// Sets or clears the immutable flag, which refuses a change even to root (a folder's names then
// cannot be removed or added). False where the file system does not allow it.
bool setImmutable(const QString& path, bool on);

// The login name of the user `uid`, or the number when it has none.
QString userNameOf(unsigned uid);

// Fails the running test for every text without its current English entry in lang/*.en.po
// of the source tree, and for an empty list.
void expectEnglishTexts(const std::vector<const platform::ResourceString*>& strings);

} // namespace testsupport
