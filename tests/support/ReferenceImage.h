#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace testsupport {

// Compares a snapshot with the committed reference image
// tests/reference/<name>.png, pixel by pixel but forgiving what another
// machine's text rendering changes: inside flat areas a colour must stay
// within a few levels; along edges a pixel matches when the other picture
// holds a colour close to it within one pixel of its place (both ways, so a
// line that is missing or added shows); and a 16 x 16 block fails only when
// more than a few of its pixels match nothing. A missing icon, a shifted
// panel, text that changed or a colour that changed (also by 20 levels)
// fail; antialiasing and a glyph's edge a pixel over do not.
//
// `leftOut` are rectangles (snapshot pixels) not compared: what follows the
// wall clock (the demo museum's dates).
//
// On a mismatch the snapshot is written to <name>.png in the working folder
// and the failing blocks, outlined in red over it, to <name>-differences.png;
// the message names both. A change that is meant is accepted by copying the
// snapshot over the reference.
::testing::AssertionResult looksLikeReference(const QImage& snapshot, const QString& name,
                                              const std::vector<QRect>& leftOut = {});

// The blocks of `snapshot` (of the size of `reference`) that the rule above
// finds unlike `reference`, in snapshot pixels; empty when it looks alike.
std::vector<QRect> blocksUnlike(const QImage& snapshot, const QImage& reference,
                                const std::vector<QRect>& leftOut = {});

// Where the reference images lie (the source tree's tests/reference).
QString referenceImagePath(const QString& name);

} // namespace testsupport
