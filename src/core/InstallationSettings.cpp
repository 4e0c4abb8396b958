/*
 * Loads the installation's secret settings from an INI file in the configuration folder, creating
 * the file with random values when it is absent. A table of keys, each with its generator, drives
 * both the first creation and the filling-in of single missing keys. Whether a missing key may
 * still be filled depends on whether the sibling settings files exist. The values go into the
 * global InstallationSettings, and a failure is described through the optional
 * TInstallationProblem. RestrictSecretFiles narrows the permissions of the folder's secret files
 * separately.
 */
#include "core/InstallationSettings.h"

#include "core/karvex_mainsys_config.h"

#include "platform/text/AtomicFile.h"
#include "platform/text/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

TInstallationSettings InstallationSettings;

namespace {

constexpr int PassPhrase1Length = 19;
constexpr int PassPhrase2Length = 33;

QString randomDigits(int count)
{
    QString digits;
    // QRandomGenerator::system() draws from the operating system's source; bounded(10) yields
    // 0..9, so every character is a digit.
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + int(QRandomGenerator::system()->bounded(10))));
    return digits;
}

struct RandomKey {
    const char* key;
    QString (*make)();
};
// The order here is both the order in which a new file is written and the order in which missing
// keys are checked, so the first missing key in this list is the one reported.
const RandomKey RandomKeys[] = {
    {"PassPhrase1", [] { return QString::fromLatin1(MakeRandomPassPhrase(PassPhrase1Length)); }},
    {"PassPhrase2", [] { return QString::fromLatin1(MakeRandomPassPhrase(PassPhrase2Length)); }},
    {DefaultAdminPasswordKey, [] { return randomDigits(6); }},
};

// The settings files made with the pass phrases.
const char* const SiblingFiles[] = {ConfigFileName, ModuleConfigFileName};

// Written under another name and renamed, so no half-made file ever stands under the real name;
// owner-only from its first byte.
bool createInstallationFile(const QString& path)
{
    // A leftover .new file is removed first, so the INI writes start from an empty file.
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    bool ok = true;
    {
        // The braces end the IniFile's lifetime before the rename takes place.
        platform::IniFile ini(temporary);
        ini.setOwnerOnly();
        // ok && skips every write after the first one that failed.
        for (const RandomKey& random : RandomKeys)
            ok = ok && ini.writeString(InstallationSection, random.key, random.make());
        ok = ok && ini.writeString(InstallationSection, "Homepage", QString());
    }
    // On any failure the temporary file is removed and the real path is left untouched.
    if (!ok || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Fills problem only when one was passed and always returns false, so callers can write return
// fail(...).
bool fail(TInstallationProblem* problem, TInstallationProblem::Kind kind, const QString& file, const QString& key = {})
{
    if (problem)
        *problem = {kind, file, key};
    return false;
}

}  // namespace

QByteArray MakeRandomPassPhrase(int length)
{
    QByteArray phrase;
    // bounded(0x5E) yields 0..93. Adding 0x21 gives 0x21..0x7E, which is '!' through '~':
    // printable, without the blank.
    for (int i = 0; i < length; ++i)
        phrase.append(char(0x21 + QRandomGenerator::system()->bounded(0x7F - 0x21)));
    return phrase;
}

bool LoadInstallationSettings(const QString& configDir, TInstallationProblem* problem)
{
    const QString path = configDir + QLatin1String(InstallationFileName);
    // problem is reset first, so a successful load leaves its kind at None.
    if (problem)
        *problem = {};
    const QFileInfo info(path);
    // QFileInfo::exists is false for a dangling symlink, but isSymLink keeps it from being created
    // over. It then fails the open check and counts as Unreadable.
    if (!info.exists() && !info.isSymLink()) {
        if (!createInstallationFile(path))
            return fail(problem, TInstallationProblem::NotWritten, path);
    } else if (QFile file(path); info.isDir() || !file.open(QIODevice::ReadOnly)) {
        // The QFile opened in the else-if only proves that the file can be read; it closes when
        // the if statement ends.
        return fail(problem, TInstallationProblem::Unreadable, path);
    }
    platform::IniFile ini(path);
    ini.setOwnerOnly();
    for (const RandomKey& random : RandomKeys) {
        // A key that is present with a non-empty value is kept as it stands.
        if (!ini.readString(InstallationSection, random.key).isEmpty())
            continue;
        // If config.cfg or the module configuration file exists, a missing key is refused with
        // KeyMissing instead of being replaced.
        for (const char* sibling : SiblingFiles)
            if (QFile::exists(configDir + QLatin1String(sibling)))
                return fail(problem, TInstallationProblem::KeyMissing, path, QLatin1String(random.key));
        // Nothing was made with the old values yet: the missing one is added, the rest kept.
        if (!ini.writeString(InstallationSection, random.key, random.make()))
            return fail(problem, TInstallationProblem::NotWritten, path);
    }
    // The pass phrases are kept as UTF-8 bytes; generated ones are pure ASCII, so each character
    // is one byte.
    InstallationSettings.PassPhrase1 = ini.readString(InstallationSection, "PassPhrase1").toUtf8();
    InstallationSettings.PassPhrase2 = ini.readString(InstallationSection, "PassPhrase2").toUtf8();
    InstallationSettings.DefaultAdminPassword = ini.readString(InstallationSection, DefaultAdminPasswordKey);
    InstallationSettings.Homepage = ini.readString(InstallationSection, "Homepage");
    return true;
}

QStringList RestrictSecretFiles(const QString& configDir)
{
    QStringList refused;
    // All three files are tried. A failure on one does not stop the others, and every failure is
    // listed with its reason.
    for (const char* name : {InstallationFileName, ModuleConfigFileName, ConfigFileName}) {
        const QString path = configDir + QLatin1String(name);
        if (QString why; !platform::restrictToOwner(path, &why))
            refused << path + QStringLiteral(" (") + why + u')';
    }
    return refused;
}
