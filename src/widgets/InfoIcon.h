#pragma once

#include <QIcon>
#include <QPalette>

// The "more about this" mark beside a header, painted as shapes (a ring, a dot and a stem) in the
// palette's button text, so it needs no glyph from any font and follows a light or a dark theme.
namespace InfoIcon {

QIcon icon(const QPalette& palette, int size);

} // namespace InfoIcon
