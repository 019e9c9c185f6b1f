/*
 * Removes both keyboard observers registered for the screen, undoing what observeKeyboard set up.
 */
#include "platform/KeyboardObservation.h"

namespace platform {

void stopObservingKeyboard(const ViewController* screen)
{
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(screen, KeyboardWillShowNotification);
    center.removeObserver(screen, KeyboardWillHideNotification);
}

} // namespace platform
