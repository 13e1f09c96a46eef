#pragma once
// Pictures of the project files and exports as Qt images and back.
#include <QImage>

#include "apps/measurement/results/picture.h"

namespace quantora {

// A copy of the picture's pixels (24 bits as BGR888, 32 bits as RGB32).
QImage ToQImage(const Picture& picture);
// The image's pixels as a 24-bit picture; false for a null image or one too large.
bool FromQImage(const QImage& image, Picture* picture);

}  // namespace quantora
