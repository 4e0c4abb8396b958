#pragma once

#include "core/ResourceStringList.h"

#define ANLAGENLIST_STRINGS(X) \
    X(rsfanlagenlist, "Anlage auswählen") \
    X(rssearch, "suchen") \
    X(rsabort, "Abbruch") \
    X(rsanlage, "Anlage")

// In a namespace of the module's name, as other modules use some of the same names.
namespace anlagenlist {
#define ANLAGENLIST_DECLARE(name, text) inline constexpr platform::ResourceString name{"anlagenlist", #name, text};
ANLAGENLIST_STRINGS(ANLAGENLIST_DECLARE)
#undef ANLAGENLIST_DECLARE
}  // namespace anlagenlist

std::vector<const platform::ResourceString*> anlagenlist_ResourceStrings();
