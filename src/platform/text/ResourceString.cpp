/*
 * Builds a text's lowercase .po reference from module and name, and asks Translation for the
 * current language's text, handing it the German source.
 */
#include "platform/text/ResourceString.h"

#include "platform/text/Translation.h"

namespace platform {

QString ResourceString::key() const
{
    return (QString::fromUtf8(module) + QLatin1Char('.') + QString::fromUtf8(name)).toLower();
}

QString ResourceString::text() const
{
    return Translation::lookup(module, name, source);
}

} // namespace platform
