#include "core/ToolIcons.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Legibility.h"

#include <QFile>
#include <QHash>

namespace {

// First match wins: the more particular endings come before the general ones.
struct IconRule {
    const char* ending;
    const char* icon;
};
constexpr IconRule IconRules[] = {
    {"ViewDetailsOff", "view-conceal"},   {"DetailsVisibleOff", "view-conceal"},
    {"ViewDetails", "view-reveal"},       {"DetailsVisible", "view-reveal"},
    {"ViewKontrollDetails", "view-reveal"}, {"PrintKontrollDetails", "document-print"},
    {"ExpertAdd", "contact-new"},         {"ExpertDelete", "list-remove"},
    {"ExpertValidity", "document-properties"},
    {"AnlageAdd", "list-add"},            {"AnlageDelete", "list-remove"},
    {"RowDel", "list-remove"},            {"Save", "document-save"},
    {"Office", "text-editor"},            {"Clear", "edit-clear"},
    {"ViewPDF", "document-print-preview"},
    {"Emptying", "edit-clear-all"},       {"GroupList", "view-list-bullet"},
    {"LieferantList", "view-list"},
    {"Print", "document-print"},          {"Refresh", "view-refresh"},
    {"Done", "object-select"},            {"Add", "list-add"},
    {"Edit", "document-edit"},            {"Delete", "edit-delete"},
    {"Del", "edit-delete"},
};

}  // namespace

QIcon ToolIcon(const QString& themeName)
{
    // One icon per name, its picture decoded on first use: the pages repeat names.
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(themeName);
    if (it != icons.cend())
        return *it;
    const QString path = QStringLiteral(":/icons/") + themeName + QStringLiteral(".png");
    return icons.insert(themeName, QFile::exists(path) ? platform::deferredIcon([path] { return platform::legibleIcon(QIcon(path)); }) : QIcon()).value();
}

QString PageButtonIconName(const QString& buttonName)
{
    for (const IconRule& rule : IconRules)
        if (buttonName.endsWith(QLatin1String(rule.ending)))
            return QLatin1String(rule.icon);
    return {};
}
