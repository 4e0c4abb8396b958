#pragma once

#include "TestPaths.h"
#include "support/TestFiles.h"

#include "platform/text/Translation.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

namespace testsupport {

// The German texts of the program's own translations whose English differs: the msgids of
// lang/*.en.po with an English entry of another wording, leaving out every German text
// that is also the English of some entry ("Status", "Filter").
inline const QSet<QString>& germanOnlyTexts()
{
    static const QSet<QString> texts = [] {
        QList<platform::PoEntry> entries;
        for (const QFileInfo& po : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/lang")).entryInfoList({QStringLiteral("*.en.po")}, QDir::Files))
            entries += platform::parsePo(readFile(po.filePath()));
        QSet<QString> english;
        for (const platform::PoEntry& e : entries)
            english << e.msgstr.trimmed();
        QSet<QString> german;
        for (const platform::PoEntry& e : entries) {
            const QString source = e.msgid.trimmed();
            if (!e.fuzzy && !e.msgstr.isEmpty() && !source.isEmpty() && source != e.msgstr.trimmed() && !english.contains(source))
                german << source;
        }
        return german;
    }();
    return texts;
}

// The texts the window shows that are German texts of the translations (germanOnlyTexts): its
// title, the visible controls' texts, tips, group titles, tab titles, list and box entries, column
// titles and placeholders, and the texts of its menus' and tool bars' commands. A text matches as
// shown, without its mnemonic marks and without a closing colon. Each as "objectName: text".
inline QStringList germanTexts(QWidget& window)
{
    const QSet<QString>& german = germanOnlyTexts();
    QStringList found;
    const auto check = [&](const QObject* owner, QString text) {
        text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        text = text.trimmed();
        if (text.endsWith(u':'))
            text.chop(1);
        if (!text.isEmpty() && german.contains(text)) {
            const QString name = owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                                               : owner->objectName();
            const QString line = name + QStringLiteral(": ") + text;
            if (!found.contains(line))
                found << line;
        }
    };
    check(&window, window.windowTitle());
    for (const QAction* action : window.findChildren<QAction*>()) {
        if (action->isVisible() && !action->isSeparator()) {
            check(action, action->text());
            check(action, action->toolTip());
        }
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        check(w, w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            check(w, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            check(w, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            check(w, group->title());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    check(w, tabs->tabText(i));
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                check(w, box->itemText(i));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            check(w, edit->placeholderText());
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                check(w, list->item(i)->text());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
                for (int c = 0; c < item->columnCount(); ++c)
                    check(w, item->text(c));
                for (int i = 0; i < item->childCount(); ++i)
                    visit(item->child(i));
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                visit(tree->topLevelItem(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    check(header->parentWidget() ? header->parentWidget() : w,
                          header->model()->headerData(i, Qt::Horizontal).toString());
        }
    }
    return found;
}

}  // namespace testsupport
