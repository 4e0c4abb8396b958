/*
 * Serves the tool-button icons from the resource under :/icons/, caching one icon per theme name.
 * It maps a button's name to a theme name by the first rule whose ending the name carries. The
 * shared command icons are thin calls of ToolIcon with fixed names.
 */
#include "core/ToolIcons.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Legibility.h"

#include <QFile>
#include <QHash>

namespace {

// The theme names of the shared commands; the button rules below give the same names.
constexpr const char* AddName = "list-add";
constexpr const char* DeleteName = "edit-delete";
constexpr const char* EditName = "document-edit";
constexpr const char* PrintName = "document-print";
constexpr const char* RefreshName = "view-refresh";
constexpr const char* ShowDetailsName = "view-reveal";
constexpr const char* HideDetailsName = "view-conceal";

// First match wins: the more particular endings come before the general ones.
struct IconRule {
    const char* ending;
    const char* icon;
};
constexpr IconRule IconRules[] = {
    {"ViewDetailsOff", HideDetailsName},   {"DetailsVisibleOff", HideDetailsName},
    {"ViewDetails", ShowDetailsName},       {"DetailsVisible", ShowDetailsName},
    {"ViewKontrollDetails", ShowDetailsName}, {"PrintKontrollDetails", PrintName},
    {"ExpertAdd", "contact-new"},         {"ExpertDelete", "list-remove"},
    {"ExpertValidity", "document-properties"},
    {"AnlageAdd", "list-add"},            {"AnlageDelete", "list-remove"},
    {"RowDel", "list-remove"},            {"Save", "document-save"},
    {"Office", "text-editor"},            {"Clear", "edit-clear"},
    {"ViewPDF", "document-print-preview"},
    {"Emptying", "edit-clear-all"},       {"GroupList", "view-grid"},
    {"LieferantList", "x-office-address-book"},
    {"Print", PrintName},          {"Refresh", RefreshName},
    {"Done", "object-select"},            {"Add", AddName},
    {"Edit", EditName},            {"Delete", DeleteName},
    {"Del", DeleteName},
};

}  // namespace

QIcon ToolIcon(const QString& themeName)
{
    // One icon per name, its picture decoded on first use: the pages repeat names.
    static QHash<QString, QIcon> icons;
    // A name the resource lacks is cached too, as a null icon, so each name is looked up in the
    // resource only once.
    auto it = icons.constFind(themeName);
    if (it != icons.cend())
        return *it;
    const QString path = QStringLiteral(":/icons/") + themeName + QStringLiteral(".png");
    // insert returns an iterator to the new entry, whose value is returned.
    return icons.insert(themeName, QFile::exists(path) ? platform::deferredIcon([path] { return platform::legibleIcon(QIcon(path)); }) : QIcon()).value();
}

QString PageButtonIconName(const QString& buttonName)
{
    // Endings are compared with case, in table order: "ToolButton_ExpertDelete" also ends with
    // "Delete", but the earlier "ExpertDelete" rule wins and gives list-remove; likewise
    // "ToolButton_RowDel" gets list-remove before "Del" is reached.
    for (const IconRule& rule : IconRules)
        if (buttonName.endsWith(QLatin1String(rule.ending)))
            return QLatin1String(rule.icon);
    return {};
}

QIcon AddIcon() { return ToolIcon(QLatin1String(AddName)); }
QIcon DeleteIcon() { return ToolIcon(QLatin1String(DeleteName)); }
QIcon EditIcon() { return ToolIcon(QLatin1String(EditName)); }
QIcon PrintIcon() { return ToolIcon(QLatin1String(PrintName)); }
QIcon RefreshIcon() { return ToolIcon(QLatin1String(RefreshName)); }
QIcon ShowDetailsIcon() { return ToolIcon(QLatin1String(ShowDetailsName)); }
QIcon HideDetailsIcon() { return ToolIcon(QLatin1String(HideDetailsName)); }
