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

// Fails the running test for every text without its current English entry in lang/*.en.po
// of the source tree, and for an empty list.
void expectEnglishTexts(const std::vector<const platform::ResourceString*>& strings);

} // namespace testsupport
