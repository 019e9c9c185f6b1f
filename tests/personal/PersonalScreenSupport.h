#pragma once

// The features ask for a sign-in through app::signin. The guide's main makes
// the personal screen the one opened; a test program that includes this does
// the same before each test.
#include "TestSupport.h"

#include "personal/SystemManagerViewController.h"

inline const bool kPersonalScreenRegistered =
    testsupport::addFreshStateStep([] { SystemManagerViewController::registerAsSignIn(); });
