#include "app/GuideApplication.h"
#include "map/MapViewController.h"
#include "personal/SystemManagerViewController.h"

// The top of the program: the one place that knows both the start-up and the
// screens, it hands the map to the start-up as the root screen and the
// personal screen to the features that ask for a sign-in.
int main(int argc, char** argv)
{
    SystemManagerViewController::registerAsSignIn();
    return runGuide(argc, argv, [] { return std::make_shared<MapViewController>(); });
}
