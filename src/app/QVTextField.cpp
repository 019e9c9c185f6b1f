#include "app/QVTextField.h"

// The field's editor draws the placeholder in the field's font and
// alignment and elides it at the tail; only its colour is ours.
QVTextField::QVTextField(const QRectF& frame)
    : platform::TextField(frame)
{
    setPlaceholderColor(placeholderGrey());
}
