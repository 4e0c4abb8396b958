/*
 * Keeps the process-wide Interaction. A borrowed one set by ScopedInteraction comes before the
 * owned one from setInteraction, and a QtInteraction is made on first use when neither is there.
 * The helpers build their boxes on the virtual message and openDocument.
 */
#include "platform/ui/Interaction.h"

#include "platform/ui/QtInteraction.h"
#include "platform/ui/UiStrings.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
std::unique_ptr<Interaction>& installed()
{
    // A function-local static, so the owned instance is created on first call and destroyed at
    // program exit.
    static std::unique_ptr<Interaction> instance;
    return instance;
}
Interaction* borrowedInteraction = nullptr;
}  // namespace

bool Interaction::openDocumentOrSay(const QString& pathOrUrl)
{
    if (openDocument(pathOrUrl))
        return true;
    information(rsnoprogramtoopen.text().arg(pathOrUrl));
    return false;
}

bool Interaction::openWrittenFile(const QString& path)
{
    if (openDocument(path))
        return true;
    information(rsfilesaved.text().arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) + QStringLiteral("\n\n")
                + rsnoprogramforfile.text());
    return false;
}

bool Interaction::confirmDiscardChanges()
{
    return confirm(rsdiscardchanges, Answer::No);
}

Interaction& interaction()
{
    // The borrowed one hides the owned one without replacing it, and the owned one comes back when
    // the scope ends.
    if (borrowedInteraction)
        return *borrowedInteraction;
    auto& owned = installed();
    if (!owned)
        owned = std::make_unique<QtInteraction>();
    return *owned;
}

std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> next)
{
    // Installing null removes the owned instance; the next interaction() then makes a fresh
    // QtInteraction.
    std::swap(installed(), next);
    return next;
}

// Each scope keeps the one before it, so nested scopes restore in reverse order.
ScopedInteraction::ScopedInteraction(Interaction& borrowed) : m_previous(borrowedInteraction)
{
    borrowedInteraction = &borrowed;
}

ScopedInteraction::~ScopedInteraction()
{
    borrowedInteraction = m_previous;
}

}  // namespace platform
