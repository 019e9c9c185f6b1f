#pragma once

#include "platform/TextField.h"

// The text field of the entry forms: its placeholder is drawn in grey, in the
// field's font and alignment, cut off at the tail when it is too long.
class QVTextField : public platform::TextField {
public:
    explicit QVTextField(const QRectF& frame = {});

    static QColor placeholderGrey() { return QColor(128, 128, 128); }
};
