#include "app/GuideApplication.h"
#include "map/MapViewController.h"
#include "personal/SystemManagerViewController.h"
#include "study/LookStudyViewController.h"

// The top of the program: the one place that knows both the start-up and the
// screens, it hands the map to the start-up as the root screen, the personal
// screen to the features that ask for a sign-in and the look-and-study page
// to the collection search's story button.
int main(int argc, char** argv)
{
    SystemManagerViewController::registerAsSignIn();
    LookStudyViewController::registerAsStoryPage();
    return runGuide(argc, argv, [] { return std::make_shared<MapViewController>(); });
}
