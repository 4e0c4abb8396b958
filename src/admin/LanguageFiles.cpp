/*
 * Derives the program's languages from the names of its translation files and turns a code into a
 * name to show. LanguageCodesInFolder parses the file names, ProgramLanguageCodes points it at the
 * program folder's "lang", and ProgramLanguages puts "de" first and skips a "de" file if one is
 * there.
 */
#include "admin/LanguageFiles.h"

#include "core/karvex_mainsys_routines.h"

#include "platform/files/Paths.h"

#include <QLocale>

QStringList LanguageCodesInFolder(const QString& folder)
{
    QStringList files;
    ListFiles(folder.endsWith(u'/') ? folder : folder + u'/', QStringLiteral("Karvex-Tool.*.po"), files);
    QStringList codes;
    for (const QString& path : files) {
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0 || name.indexOf(u'.', dot + 1) < 0)
            continue;
        // Only the two characters after the first dot count, so "Karvex-Tool.fr.po" gives "fr" and
        // so does "Karvex-Tool.fra.po".
        const QString code = name.mid(dot + 1, 2);
        const bool letters = code.size() == 2 && code[0] >= u'a' && code[0] <= u'z' && code[1] >= u'a' && code[1] <= u'z';
        if (letters && !codes.contains(code))
            codes << code;
    }
    return codes;
}

QStringList ProgramLanguageCodes()
{
    return LanguageCodesInFolder(platform::programFolder() + QStringLiteral("lang"));
}

QStringList ProgramLanguages()
{
    QStringList codes{QStringLiteral("de")};
    for (const QString& code : ProgramLanguageCodes())
        if (!codes.contains(code))
            codes << code;
    return codes;
}

QString LanguageName(const QString& code)
{
    // Qt names English by its American variant; the program speaks plain English.
    if (code == QLatin1String("en"))
        return QStringLiteral("English");
    const QLocale locale(code);
    // A code that Qt does not map back to itself is shown as the code, and so is one it reads as
    // the C locale.
    if (code.isEmpty() || locale.language() == QLocale::C || QLocale::languageToCode(locale.language()) != code)
        return code;
    QString name = locale.nativeLanguageName();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name.isEmpty() ? code : name;
}
