#pragma once

#include "TestPaths.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// Copies the repository's starter template (a German one, or one of the language folder given)
// into the template folder of the configuration folder and binds it as the site's public default
// of the sub-kind.
inline void installStarterTemplate(TestDatabase& db, const QString& configDir, int site, int kind, int subKind,
                                   const QString& name, const QString& language = {})
{
    const QString folder = configDir + QStringLiteral(".formulare/");
    QDir().mkpath(folder);
    const QString starters = QStringLiteral(KARVEX_SOURCE_DIR "/templates/") + (language.isEmpty() ? QString() : language + u'/');
    ASSERT_TRUE(QFile::copy(starters + name + QStringLiteral(".lrf"),
                            folder + name + QStringLiteral(".lrf")))
        << name.toStdString();
    db.exec(QStringLiteral("insert into templates (locid, hgroup, ugroup, template, public, std) values (%1, %2, %3, '%4', 1, 1)")
                .arg(site)
                .arg(kind)
                .arg(subKind)
                .arg(name));
}

}  // namespace testsupport
