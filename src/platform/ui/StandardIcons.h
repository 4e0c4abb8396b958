#pragma once

#include <QIcon>
#include <QStyle>

namespace platform {

// The application style's standard icon of that kind, made once and shared: each new QIcon from the
// style decodes every size of its built-in pictures again. Its pictures are made on first use
// (platform/ui/DeferredIcon.h).
QIcon standardIcon(QStyle::StandardPixmap kind);

} // namespace platform
