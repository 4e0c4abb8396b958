/*
 * Locates report template files and checks the names that may form their paths, seeds a missing
 * template folder from the starter templates shipped with the program, and builds the texts and
 * queries of a print window. Every path built from a name goes through IsPlainTemplateName by way
 * of TemplateFilePath, which returns an empty path for any other name. OpenTemplateList fills a
 * query with the site's templates of a kind, and FillTemplateBox turns that open data set into
 * combo box entries with the default template chosen.
 */
#include "documents/TemplateFiles.h"

#include "documents/DruckenDialog_resstrings.h"

#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_routines.h"
#include "core/UserRights.h"

#include "platform/db/Query.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

#include <QComboBox>
#include <QFileInfo>

namespace documents {

bool IsPlainTemplateName(const QString& name)
{
    // "." and ".." would name the folder itself or its parent once ".lrf" is appended after the
    // folder path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Other_Control covers characters such as NUL, tab and line breaks; with the separators
        // and ':' excluded, a name can never leave the folder or name a drive or stream.
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString TemplateFolder()
{
    // Always ends in '/', so a file name can be appended directly.
    return platform::configFolder() + QLatin1String(TemplateFolderName) + u'/';
}

QString StarterTemplateFolder(const QString& languageCode)
{
    const QString starters = platform::programFolder() + QStringLiteral("templates/");
    // Any code other than "de" gets its own subfolder only if that folder holds at least one
    // ".lrf" file; "de", or a language whose folder is empty or missing, falls back to the root
    // "templates/" folder.
    const QString code = UsableLanguageCode(languageCode);
    const QString own = starters + code + u'/';
    if (code != QLatin1String("de") && !platform::listFiles(own, QStringLiteral("*") + QLatin1String(TemplateExtension)).isEmpty())
        return own;
    return starters;
}

bool PlaceStarterTemplates(const QString& templateFolder, const QString& languageCode)
{
    // An existing folder, even an empty one, stops the seeding, so a user's deletions and changes
    // are never undone.
    if (platform::directoryExists(templateFolder))
        return false;
    const QString starters = StarterTemplateFolder(languageCode);
    const QStringList files = platform::listFiles(starters, QStringLiteral("*") + QLatin1String(TemplateExtension));
    // The folder is created only when there is something to copy; when no starter files exist, the
    // function returns false and the folder stays missing, so a later start tries again.
    if (files.isEmpty() || !platform::forceDirectories(templateFolder))
        return false;
    HidePath(templateFolder);
    // listFiles yields bare file names, so each copy joins that name to the source folder and to
    // the target folder.
    const QString target = platform::includeTrailingPathDelimiter(templateFolder);
    for (const QString& file : files)
        platform::copyFile(starters + file, target + file, true);
    return true;
}

QString TemplateFilePath(const QString& folder, const QString& name)
{
    // An empty path is the refusal signal, and callers test isEmpty() before using it.
    if (!IsPlainTemplateName(name))
        return {};
    return platform::includeTrailingPathDelimiter(folder) + name + QLatin1String(TemplateExtension);
}

bool TemplateFileExists(const QString& folder, const QString& name)
{
    const QString path = TemplateFilePath(folder, name);
    // isFile() is false for a directory that happens to carry the name, as well as for a missing
    // file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString MissingTemplateText(bool unpublished)
{
    // Short lines: the label sets the width of its window.
    const QString step = unpublished
        ? rstemplatenotpublished.text() + u'\n' + rspublishtemplate.text().arg(UserRightQuoted(&TUser::rfrmdsgn))
        : rsbindtemplate.text();
    // Four lines: the missing-file message, the step the user must take, and the menu path of the
    // form manager.
    return rstemplatefilenotexist.text() + u'\n' + step + u'\n' + AdminMenuPath(AdminMenuItem::FormManager);
}

bool HiddenAsUnpublished(platform::Connection* connection, int hgroup, int ugroup)
{
    // A holder of the designer right sees private templates too, so nothing is hidden from them;
    // without a connection there is nothing to count.
    if (!connection || CurrentUser.rfrmdsgn == 1)
        return false;
    platform::Query q(connection);
    q.sql() << QStringLiteral("select count(*) as unpublished from templates")
            << QStringLiteral("where locid = :locid and hgroup = :hgroup and ugroup = :ugroup and public <> 1");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("hgroup"), hgroup);
    q.setParam(QStringLiteral("ugroup"), ugroup);
    q.open();
    // Any non-public row bound to the site, kind and sub-kind counts, so one unpublished template
    // is enough to give true.
    return q.fieldByName(QStringLiteral("unpublished")).asInteger() > 0;
}

QString ProposedPdfName(const QString& entryText, const QString& templateName, const QDateTime& now)
{
    // Example: entry "Order 12", template "Invoice" and a time of 14:05:09 give "Order 12 -
    // Invoice_" followed by the date, then "-14.05.09.pdf".
    return entryText + QStringLiteral(" - ") + templateName + u'_' + now.toString(QStringLiteral("dd.MM.yyyy")) + u'-'
           + now.toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".pdf");
}

void OpenTemplateList(platform::Query& q, int hgroup, int ugroup, bool withPrivate, const QString& orderBy)
{
    // Closing and clearing first lets the same query object be reused for another kind without
    // stacking SQL lines.
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select") << QStringLiteral("t.id as tid, t.hgroup, t.ugroup, t.template, t.public, t.std")
            << QStringLiteral("from templates t")
            << QStringLiteral("where locid = :locid and hgroup = :hgroup and ugroup = :ugroup");
    // The public filter is appended before orderBy, so the order clause always stays last in the
    // statement.
    if (!withPrivate)
        q.sql() << QStringLiteral("and public = 1");
    q.sql() << orderBy;
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("hgroup"), hgroup);
    q.setParam(QStringLiteral("ugroup"), ugroup);
    q.open();
}

void FillTemplateBox(QComboBox& box, platform::DataSet& templates)
{
    box.clear();
    int selected = -1;
    // A data set that is not active leaves the box empty, and selected stays -1.
    if (templates.active()) {
        for (templates.first(); !templates.eof(); templates.next()) {
            box.addItem(templates.fieldByName(QStringLiteral("template")).asString(),
                        templates.fieldByName(QStringLiteral("tid")).asInteger());
            // Only the first row with std 1 is chosen; later default rows are still added but not
            // selected.
            if (selected < 0 && templates.fieldByName(QStringLiteral("std")).asInteger() == 1)
                selected = box.count() - 1;
        }
    }
    // With no default, the first entry is chosen; an empty box keeps -1, which leaves it with no
    // current item.
    if (selected < 0 && box.count() > 0)
        selected = 0;
    box.setCurrentIndex(selected);
}

}  // namespace documents
