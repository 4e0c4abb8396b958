#include "platform/ui/Interaction.h"

#include "platform/ui/QtInteraction.h"
#include "platform/ui/UiStrings.h"

namespace platform {

namespace {
std::unique_ptr<Interaction>& installed()
{
    static std::unique_ptr<Interaction> instance;
    return instance;
}
Interaction* borrowedInteraction = nullptr;
}  // namespace

bool Interaction::openDocumentOrSay(const QString& pathOrUrl)
{
    if (openDocument(pathOrUrl))
        return true;
    error(rsnoprogramtoopen.text().arg(pathOrUrl));
    return false;
}

Interaction& interaction()
{
    if (borrowedInteraction)
        return *borrowedInteraction;
    auto& owned = installed();
    if (!owned)
        owned = std::make_unique<QtInteraction>();
    return *owned;
}

std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> next)
{
    std::swap(installed(), next);
    return next;
}

ScopedInteraction::ScopedInteraction(Interaction& borrowed) : m_previous(borrowedInteraction)
{
    borrowedInteraction = &borrowed;
}

ScopedInteraction::~ScopedInteraction()
{
    borrowedInteraction = m_previous;
}

}  // namespace platform
