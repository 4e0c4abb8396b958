#pragma once

#include <QIcon>

#include <functional>

namespace platform {

// An icon whose pictures are made by `make` on its first real use (a paint, a pixmap or a size),
// not when it is set on a button: a window builds every page's buttons at start, and decoding
// the pictures of the hidden ones would only delay its first paint. Copies share
// what was made; once made, the icon answers exactly as the one `make` returned. Until then it
// counts as not null (size hints ask that of every button): give it only a maker of pictures.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace platform
