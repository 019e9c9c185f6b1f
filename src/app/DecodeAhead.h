#pragma once

#include "platform/Image.h"

#include <functional>
#include <vector>

// Decodes the pictures on the pictures thread (platform::pictureDecodingPool),
// then calls `done` on the main thread. A picture read from a file is decoded
// the first time it is drawn, on the main thread: a screen about to show
// several large ones at once (a wheel of cards fading in) decodes them here
// first, so that no frame of its opening does. A picture drawn meanwhile waits
// for its decoding rather than decoding it twice. The pictures are let go on
// the main thread, with `done`.
void decodeAhead(std::vector<platform::Image> pictures, std::function<void()> done);
