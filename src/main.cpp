#include "app/GuideApplication.h"

int main(int argc, char** argv) { return runGuide(argc, argv); }
